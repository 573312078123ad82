/*
 * Checks a noise object's settings: its defaults, its chunked stream form, copying, and the random
 * changes made by RandomiseNoise. The numbers type and blendMode are what is stored, while the
 * matching function pointers are looked up again when they are read. Constructing, choosing mode
 * 11 and randomising also use random states shared by all objects, so the fixture resets these
 * around each test. Several tests save or set a shared state by hand to make a draw repeatable.
 */
#include "framework/imagefiles/noise/CNoise.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/core/stream/zCMemFile.h"
#include "framework/imagefiles/noise/NoiseState.h"
#include "tests/support/ChunkBytes.h"
#include "tests/support/FailingAlloc.h"

namespace {

// Each test starts from the noise state at program start.
class CNoiseTest : public ::testing::Test {
protected:
    void SetUp() override { ResetNoiseStateForTests(); }
    void TearDown() override { ResetNoiseStateForTests(); }
};

ChunkBytes GradientForm(int32_t mono, const std::vector<std::pair<float, uint32_t>>& points) {
    ChunkBytes b;
    // The same layout as a gradient's own stream form, with interpolation 0. Inside a noise group
    // it is wrapped in a chunk that is also tagged "grad", so the tag occurs twice in a row,
    // before and after the chunk's size.
    b.Tag("grad").U32(1).I32(mono).I32(0).I32(static_cast<int32_t>(points.size()));
    for (const auto& p : points) b.F32(p.first).U32(p.second);
    return b;
}

// The order of the chunks matters, because the writer's output is compared with this byte for
// byte.
ChunkBytes DefaultChunks() {
    return ChunkBytes()
        .Chunk("scal", ChunkBytes().F32(0.1f).F32(0.1f))
        .Chunk("angl", ChunkBytes().F32(0.0f))
        .Chunk("actv", ChunkBytes().U32(1))
        .Chunk("pann", ChunkBytes().F32(0.0f).F32(0.0f))
        .Chunk("blam", ChunkBytes().F32(1.0f))
        .Chunk("type", ChunkBytes().I32(4))
        .Chunk("blnd", ChunkBytes().I32(0))
        .Chunk("grad", GradientForm(1, {{0.0f, 0xFF000000}, {1.0f, 0xFFFFFFFF}}))
        .Chunk("seed", ChunkBytes().I64(0));
}

std::vector<std::pair<float, uint32_t>> PointsOf(const CGradient& g) {
    std::vector<std::pair<float, uint32_t>> out;
    for (int32_t k = 0; k < g.points.size; ++k) out.emplace_back(g.points.data[k].position, g.points.data[k].colour);
    return out;
}

TEST_F(CNoiseTest, NewObjectHasTheDefaultsAndFillsTheTableOnce) {
    CNoise noise;
    EXPECT_EQ(noise.type, 4);
    EXPECT_EQ(noise.generator, NoiseTurbulence);
    EXPECT_EQ(noise.blendFunc, NoiseBlendNormal);
    EXPECT_EQ(noise.maskGenerator, nullptr);
    EXPECT_EQ(noise.gradient.mono, 1);
    EXPECT_EQ(noise.gradient.dirty, 1);
    EXPECT_EQ(noise.changed, 1u);
    EXPECT_EQ(gNoiseGradients[0].gs, 30335);
    EXPECT_EQ(gNoiseRandom.w0, 0x1C077A38u);

    // Filling the table draws from this state, so if the two marker values survive, the second
    // constructor did not fill it again.
    gNoiseRandom = {5, 6};
    CNoise second;
    EXPECT_EQ(gNoiseRandom.w0, 5u);
    EXPECT_EQ(gNoiseRandom.w1, 6u);
}

TEST_F(CNoiseTest, WritesTheDefaultGroupExactly) {
    CNoise noise;
    zCMemFile stream;
    ASSERT_EQ(noise.Write(stream), kSuccess);
    EXPECT_EQ(StreamContent(stream), ChunkBytes().Chunk("nois", DefaultChunks()).bytes());
}

TEST_F(CNoiseTest, GroupRoundTrips) {
    CNoise noise;
    noise.scaleX = 2.0f;
    noise.scaleY = 3.0f;
    noise.angle = 0.25f;
    noise.active = 0;
    noise.panX = -12.5f;
    noise.panY = 40.0f;
    noise.blendAmount = 0.75f;
    // Type and mode are set as bare numbers, leaving this object's function pointers as they were.
    // The pointers checked on the other side must therefore have been derived by Read.
    noise.type = 30;
    noise.blendMode = 7;
    noise.seed[0] = 0x12345678;
    noise.seed[1] = 0x9ABCDEF0;
    noise.gradient.AddPoint(0xFF404040, 0.5f);
    zCMemFile stream;
    ASSERT_EQ(noise.Write(stream), kSuccess);

    CNoise back;
    EXPECT_EQ(kSuccess, stream.Rewind());
    ASSERT_EQ(back.Read(stream), kSuccess);
    EXPECT_EQ(back.scaleX, 2.0f);
    EXPECT_EQ(back.scaleY, 3.0f);
    EXPECT_EQ(back.angle, 0.25f);
    EXPECT_EQ(back.active, 0u);
    EXPECT_EQ(back.panX, -12.5f);
    EXPECT_EQ(back.panY, 40.0f);
    EXPECT_EQ(back.blendAmount, 0.75f);
    EXPECT_EQ(back.type, 30);
    EXPECT_EQ(back.generator, NoiseFacets);
    EXPECT_EQ(back.blendMode, 7);
    EXPECT_EQ(back.blendFunc, NoiseBlendLighten);
    EXPECT_EQ(back.seed[0], 0x12345678u);
    EXPECT_EQ(back.seed[1], 0x9ABCDEF0u);
    EXPECT_EQ(PointsOf(back.gradient), PointsOf(noise.gradient));
}

TEST_F(CNoiseTest, ReadAppliesTheChunksItFinds) {
    CNoise noise;
    // Cleared so that the flag seen later must come from Read.
    noise.changed = 0;
    zCMemFile stream;
    ChunkBytes().Chunk("nois", ChunkBytes().Chunk("type", ChunkBytes().I32(12))).LoadInto(stream);
    ASSERT_EQ(noise.Read(stream), kSuccess);
    EXPECT_EQ(noise.type, 12);
    EXPECT_EQ(noise.generator, NoisePerlin);
    EXPECT_EQ(noise.changed, 1u);
    // Settings without a chunk in the group keep the values they had.
    EXPECT_EQ(noise.scaleX, 0.1f);
    EXPECT_EQ(noise.blendMode, 0);

    // scaleY is kept within a factor 30 of scaleX.
    zCMemFile scales;
    // The chunk holds scaleY first and scaleX second. With scaleX at 1 the stored 100 is cut to 30
    // x 1.
    ChunkBytes().Chunk("nois", ChunkBytes().Chunk("scal", ChunkBytes().F32(100.0f).F32(1.0f))).LoadInto(scales);
    ASSERT_EQ(noise.Read(scales), kSuccess);
    EXPECT_EQ(noise.scaleY, 30.0f);
    EXPECT_EQ(noise.scaleX, 1.0f);

    // An unknown chunk is skipped by its size, 12 + 20 bytes.
    zCMemFile unknown;
    // The 12 bytes are a 4-byte tag and an 8-byte size. A wrong skip would miss the angle chunk
    // behind the unknown one.
    ChunkBytes()
        .Chunk("nois", ChunkBytes()
                           .Chunk("zzzz", ChunkBytes().U32(1).U32(2).U32(3).U32(4).U32(5))
                           .Chunk("angl", ChunkBytes().F32(0.5f)))
        .LoadInto(unknown);
    ASSERT_EQ(noise.Read(unknown), kSuccess);
    EXPECT_EQ(noise.angle, 0.5f);

    // A type outside the table is kept, without a generator.
    zCMemFile outside;
    // Type 38 has no generator, and a null one makes Render return kBadParameter instead of
    // drawing.
    ChunkBytes().Chunk("nois", ChunkBytes().Chunk("type", ChunkBytes().I32(38))).LoadInto(outside);
    ASSERT_EQ(noise.Read(outside), kSuccess);
    EXPECT_EQ(noise.type, 38);
    EXPECT_EQ(noise.generator, nullptr);
}

TEST_F(CNoiseTest, ReadRefusesDamagedGroups) {
    // Sizes are checked before they are used. A chunk size of -12 would cancel the 12-byte header
    // and lead back to the same chunk for ever, and adding a position to INT64_MAX would overflow.
    // The row that is cut short announces 40 bytes but ends in the middle of a size field.
    const struct {
        const char* name;
        ChunkBytes bytes;
        zResult result;
    } rows[] = {
        {"another tag", ChunkBytes().Chunk("noix", ChunkBytes().Chunk("type", ChunkBytes().I32(12))), kBadParameter},
        {"negative chunk size",
         ChunkBytes().Chunk("nois", ChunkBytes().ChunkWithSize("type", -12, ChunkBytes().I32(12))), kInvalidFile},
        {"chunk past the data",
         ChunkBytes().Chunk("nois", ChunkBytes().ChunkWithSize("type", 1000, ChunkBytes().I32(12))), kInvalidFile},
        {"huge chunk size",
         ChunkBytes().Chunk("nois", ChunkBytes().ChunkWithSize("zzzz", INT64_MAX, ChunkBytes().I32(12))),
         kInvalidFile},
        {"gradient count past the data",
         ChunkBytes().Chunk("nois", ChunkBytes().Chunk("grad", ChunkBytes().Tag("grad").U32(1).I32(1).I32(0).I32(
                                                                   0x7FFFFFFF))),
         kInvalidFile},
        {"cut inside a chunk header", ChunkBytes().Tag("nois").I64(40).Tag("type").U32(4), kInvalidFile},
        {"empty", ChunkBytes(), kStreamError},
    };
    for (const auto& row : rows) {
        CNoise noise;
        zCMemFile stream;
        row.bytes.LoadInto(stream);
        EXPECT_EQ(noise.Read(stream), row.result) << row.name;
        // Several rows carry a type of 12, so finding the default 4 shows that a refused chunk is
        // not applied.
        EXPECT_EQ(noise.type, 4) << row.name;
    }
}

TEST_F(CNoiseTest, BlendModeElevenDrawsAMaskFromTheSeed) {
    CNoise noise;
    // Mode 11 takes its mask type from the shared seed, so fixing the seed fixes the draw. The
    // product is 12340 x 19 = 234460, and dropping 15 bits leaves 7; draws below 0x8000 thus give
    // types 0 to 18.
    gNoiseSeed = {10000, 0};
    noise.SetBlendMode(11);
    // The first draw from (10000, 0) has r = 0x3034: (0x3034 x 19) >> 15 = 7.
    EXPECT_EQ(noise.maskType, 7);
    EXPECT_EQ(noise.maskGenerator, NoiseBunched);
    // The mask mode has no blend function for a pixel pair, so code that calls this pointer must
    // handle mode 11 apart.
    EXPECT_EQ(noise.blendFunc, nullptr);
    EXPECT_EQ(noise.type, 4);
    EXPECT_EQ(gNoiseSeed.w0, 369904013u);

    // Reading a stored mode 11 draws again.
    zCMemFile stream;
    ChunkBytes().Chunk("nois", ChunkBytes().Chunk("blnd", ChunkBytes().I32(11))).LoadInto(stream);
    ASSERT_EQ(noise.Read(stream), kSuccess);
    EXPECT_NE(gNoiseSeed.w0, 369904013u);
}

TEST_F(CNoiseTest, CopyTakesEverySetting) {
    CNoise other;
    other.scaleX = 1.0f;
    // Set directly, so the limit of 30 times scaleX is not applied until the copy is made.
    other.scaleY = 100.0f;
    other.angle = 0.5f;
    other.panX = 3.0f;
    other.panY = 4.0f;
    other.blendAmount = 0.25f;
    other.type = 22;
    other.generator = NoiseVoronoi;
    other.SetBlendMode(11);
    // Overrides the mask that SetBlendMode has just drawn, giving the copy known values to match.
    other.maskType = 3;
    other.maskGenerator = NoiseCloud;
    other.seed[0] = 7;
    other.seed[1] = 8;
    other.active = 0;
    other.gradient.AddPoint(0xFF808080, 0.5f);

    CNoise noise;
    noise.changed = 0;
    const RandomState before = gNoiseSeed;
    noise = other;
    EXPECT_EQ(noise.scaleX, 1.0f);
    EXPECT_EQ(noise.scaleY, 30.0f);
    EXPECT_EQ(noise.angle, 0.5f);
    EXPECT_EQ(noise.panX, 3.0f);
    EXPECT_EQ(noise.panY, 4.0f);
    EXPECT_EQ(noise.blendAmount, 0.25f);
    EXPECT_EQ(noise.generator, NoiseVoronoi);
    EXPECT_EQ(noise.blendMode, 11);
    // Copying sets mode 11, which draws a mask of its own; the other object's mask has to be put
    // in afterwards, or this would differ from 3.
    EXPECT_EQ(noise.maskType, 3);
    EXPECT_EQ(noise.maskGenerator, NoiseCloud);
    EXPECT_EQ(noise.seed[1], 8u);
    EXPECT_EQ(noise.active, 0u);
    EXPECT_EQ(noise.changed, 1u);
    EXPECT_EQ(noise.gradient.points.size, 3);
    // Mode 11 stepped the shared seed once more.
    EXPECT_NE(gNoiseSeed.w0, before.w0);
}

TEST_F(CNoiseTest, RandomiseDrawsEachGroupFromTheSharedState) {
    CNoise noise;
    // Restoring this state before a call makes it start from the same first draw, r = 4420,
    // whichever groups ran earlier.
    const RandomState filled = gNoiseRandom;

    // Without a group bit nothing is drawn, so the shared state does not move.
    EXPECT_EQ(noise.RandomiseNoise(0, 1.0f), kSuccess);
    EXPECT_EQ(gNoiseRandom.w0, filled.w0);

    // A mask of exactly the type bit always draws a type: r = 4420 gives type 2.
    EXPECT_EQ(noise.RandomiseNoise(0x10, 0.0f), kSuccess);
    EXPECT_EQ(noise.type, 2);
    EXPECT_EQ(noise.generator, NoiseSimple);

    // Exactly the blend bit always draws a mode: the same r gives -1 (replace); then a
    // draw of u = 0.605 above t = 0 leaves the amount.
    gNoiseRandom = filled;
    noise.changed = 0;
    EXPECT_EQ(noise.RandomiseNoise(0x20, 0.0f), kSuccess);
    EXPECT_EQ(noise.blendMode, -1);
    EXPECT_EQ(noise.blendFunc, NoiseBlendReplace);
    EXPECT_EQ(noise.blendAmount, 1.0f);

    // Full strength scale: the sizes become the draws' own.
    gNoiseRandom = filled;
    // The low bit selects the scale, 0x02 the angle, 0x04 the pan, 0x08 the gradient, 0x10 the
    // type and 0x20 the blending.
    EXPECT_EQ(noise.RandomiseNoise(0x01, 1.0f), kSuccess);
    EXPECT_FLOAT_EQ(noise.scaleY, 0.16281807f);
    EXPECT_FLOAT_EQ(noise.scaleX, 1.4653627f);

    // The angle turns the pan with it.
    gNoiseRandom = filled;
    noise.angle = 0.0f;
    noise.panX = 100.0f;
    noise.panY = 0.0f;
    // The pan keeps its length of 100 and turns by 0.567 of a turn, about 204 degrees: 100 x cos
    // gives -91.15 and 100 x sin gives -41.12.
    EXPECT_EQ(noise.RandomiseNoise(0x02, 1.0f), kSuccess);
    EXPECT_FLOAT_EQ(noise.angle, 0.56744486f);
    EXPECT_NEAR(noise.panX, -91.154572f, 1e-3);
    EXPECT_NEAR(noise.panY, -41.119862f, 1e-3);

    // Strength 0 moves no pan.
    EXPECT_EQ(noise.RandomiseNoise(0x04, 0.0f), kSuccess);
    EXPECT_NEAR(noise.panX, -91.154572f, 1e-3);
}

TEST_F(CNoiseTest, RandomiseGradientAtStrengthZero) {
    CNoise noise;
    // A coloured gradient keeps every point and colour.
    noise.gradient.mono = 0;
    noise.gradient.AddPoint(0xFF112233, 0.3f);
    const auto before = PointsOf(noise.gradient);
    EXPECT_EQ(noise.RandomiseNoise(0x08, 0.0f), kSuccess);
    EXPECT_EQ(PointsOf(noise.gradient), before);
    // The table is marked for rebuilding even though no point has moved.
    EXPECT_EQ(noise.gradient.dirty, 1);

    // A grey gradient's levels are stretched to 0..255, whatever their order.
    noise.gradient.mono = 1;
    EXPECT_EQ(kSuccess, noise.gradient.points.SetSize(0));
    EXPECT_EQ(kSuccess, noise.gradient.points.Add({0xFFC8C8C8, 0.0f}));
    EXPECT_EQ(kSuccess, noise.gradient.points.Add({0xFF646464, 0.5f}));
    EXPECT_EQ(kSuccess, noise.gradient.points.Add({0xFF323232, 1.0f}));
    EXPECT_EQ(noise.RandomiseNoise(0x08, 0.0f), kSuccess);
    // The levels 200, 100 and 50 span 150, so the middle one becomes (100 - 50) x 255 / 150 = 85 =
    // 0x55. The brightest comes first here, so the range must be searched for and not taken from
    // the end points.
    EXPECT_EQ(PointsOf(noise.gradient), (std::vector<std::pair<float, uint32_t>>{
                                            {0.0f, 0xFFFFFFFF}, {0.5f, 0xFF555555}, {1.0f, 0xFF000000}}));

    // Fewer than two points: nothing to keep at the ends, and nothing goes wrong.
    EXPECT_EQ(kSuccess, noise.gradient.points.SetSize(1));
    EXPECT_EQ(noise.RandomiseNoise(0x08, 1.0f), kSuccess);
    EXPECT_EQ(kSuccess, noise.gradient.points.SetSize(0));
    EXPECT_EQ(noise.RandomiseNoise(0x08, 1.0f), kSuccess);
}

TEST_F(CNoiseTest, RandomiseGradientWithoutMemory) {
    CNoise noise;
    noise.gradient.AddPoint(0xFF404040, 0.5f);
    const auto before = PointsOf(noise.gradient);
    {
        // Lasts just for the call, so that PointsOf can allocate again in the check after it.
        FailingAlloc failing(0);
        // The mask 0x09 asks for scale and gradient together, and the gradient's failure becomes
        // the result of the whole call.
        EXPECT_EQ(noise.RandomiseNoise(0x09, 1.0f), kOutOfMemory);
    }
    EXPECT_EQ(PointsOf(noise.gradient), before);
}

TEST_F(CNoiseTest, RandomiseGradientAtFullStrengthStaysOrdered) {
    CNoise noise;
    // Each run starts from the gradient the last one left, so changes pile up. The shared state is
    // reset before the test, which makes the sequence the same every time.
    for (int32_t run = 0; run < 20; ++run) {
        ASSERT_EQ(noise.RandomiseNoise(0x08, 1.0f), kSuccess);
        const auto points = PointsOf(noise.gradient);
        // Asserted, because front and back below need a list that is not empty.
        ASSERT_GE(points.size(), 2u) << run;
        EXPECT_EQ(points.front().first, 0.0f) << run;
        EXPECT_EQ(points.back().first, 1.0f) << run;
        // Two points may share a position, but none may lie before its predecessor.
        for (size_t k = 1; k < points.size(); ++k) EXPECT_LE(points[k - 1].first, points[k].first) << run;
        for (const auto& p : points) EXPECT_EQ(p.second >> 24, 0xFFu) << run;
    }
}

}  // namespace
