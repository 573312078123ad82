/*
 * Tests copies between navs and between whole images: plain to plain, across 8 and 32 bits, and
 * out of run-coded images. CopyNav accepts overlapping areas and differing depths, CopyNavRows
 * wants equal depths and plain pixels, and CopyNavFromCoded wants a coded source. CopyImage works
 * on whole images, copies the area the two share and codes the destination again if it was coded
 * before. The argument tests pin which condition wins when several could apply.
 */
#include "framework/imaging/transform/ImageCopy.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/imaging/image/CImNav16.h"
#include "framework/imaging/image/CImage16.h"
#include "tests/framework/imaging/ImageFixtures.h"

namespace {

using namespace imagetest;

// Gives pixels that can be told apart by position. The factor is odd, so the low 24 bits differ
// for each index used here, and the OR keeps alpha at 255 when the product passes 24 bits, as it
// does from index 255 on.
std::vector<CPixel> Numbered(int32_t count) {
    std::vector<CPixel> out;
    for (int32_t i = 0; i < count; ++i) out.push_back(0xFF000000u | CPixel(i * 0x010203));
    return out;
}

// A copy within one image equals a copy from a snapshot of the source, whatever the
// overlap.
TEST(CopyNav, WithinOneImageEqualsCopyFromASnapshot) {
    struct Case {
        const char* name;
        // Both rects address the same image and have equal sizes; right and bottom edges are
        // exclusive.
        zCRect from;
        zCRect to;
    };
    // The directions matter because a plain forward copy would overwrite source pixels before
    // reading them. Moving down calls for the last row first, and moving right within the same
    // rows calls for care inside a row.
    const Case cases[] = {
        {"one row down, two right", {1, 1, 7, 6}, {3, 2, 9, 7}},
        {"same rows, shifted right", {0, 2, 6, 5}, {3, 2, 9, 5}},
        {"same rows, shifted left", {3, 2, 9, 5}, {1, 2, 7, 5}},
        {"one row up", {2, 3, 8, 8}, {1, 2, 7, 7}},
        {"two rows down", {0, 0, 10, 5}, {0, 2, 10, 7}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::vector<CPixel> start = Numbered(10 * 8);
        auto image = MakeImage(10, 8, start);
        // The copy of the starting pixels is never written, so reading from it shows what a copy
        // without overlap would give.
        auto snapshot = MakeImage(10, 8, start);
        {
            CImNav dst(image.get(), &k.to);
            CImNav src(image.get(), &k.from);
            ASSERT_EQ(CopyNav(&dst, &src), kSuccess);
        }
        auto expected = MakeImage(10, 8, start);
        {
            CImNav dst(expected.get(), &k.to);
            CImNav src(snapshot.get(), &k.from);
            ASSERT_EQ(CopyNav(&dst, &src), kSuccess);
        }
        // The complete images are compared, so a write outside the target rect fails as well.
        EXPECT_EQ(Pixels(image.get()), Pixels(expected.get()));
    }
}

TEST(CopyNav, ConvertsBetweenDepths) {
    auto grey = MakeImage8(3, 1, {0, 7, 255});
    // Colour turns into the truncated mean of its three colour bytes, with alpha ignored: (1 + 2 +
    // 3) / 3 = 2, and (255 + 255 + 254) / 3 = 254. In the other direction a grey of 7 becomes
    // 0xFF070707.
    auto colour = MakeImage(3, 1, {0x00010203, 0xFF030303, 0x80FFFFFE});
    auto toColour = MakeImage(3, 1, std::vector<CPixel>(3, 0));
    auto toGrey = MakeImage8(3, 1, std::vector<uint8_t>(3, 0));
    {
        CImNav dst(toColour.get(), nullptr);
        CImNav8 src(grey.get(), nullptr);
        ASSERT_EQ(CopyNav(&dst, &src), kSuccess);
    }
    EXPECT_EQ(Pixels(toColour.get()), (std::vector<CPixel>{0xFF000000, 0xFF070707, 0xFFFFFFFF}));
    {
        CImNav8 dst(toGrey.get(), nullptr);
        CImNav src(colour.get(), nullptr);
        ASSERT_EQ(CopyNav(&dst, &src), kSuccess);
    }
    EXPECT_EQ(Pixels8(toGrey.get()), (std::vector<uint8_t>{2, 3, 254}));
    // The image form too: a 4-byte source never spills into 1-byte rows.
    auto wide = MakeImage8(3, 1, std::vector<uint8_t>(3, 9));
    ASSERT_EQ(CopyImage(wide.get(), colour.get()), kSuccess);
    EXPECT_EQ(Pixels8(wide.get()), (std::vector<uint8_t>{2, 3, 254}));
}

TEST(CopyNav, ArgumentChecks) {
    auto a = MakeImage(4, 4, Numbered(16));
    auto b = MakeImage(4, 4, Numbered(16));
    auto grey = MakeImage8(4, 4, std::vector<uint8_t>(16, 1));
    CImage empty;
    CImage16 deep(4, 4);
    const zCRect small(0, 0, 2, 2);
    // Has no width, which makes the nav on it empty but still valid.
    const zCRect none(1, 1, 1, 3);
    CImNav whole(a.get(), nullptr);
    CImNav other(b.get(), nullptr);
    CImNav part(b.get(), &small);
    CImNav zero(a.get(), &none);
    CImNav invalid(&empty, nullptr);
    CImNav8 greyNav(grey.get(), nullptr);
    CImNav16 deepNav(&deep, nullptr);
    struct Case {
        const char* name;
        CImNavBase* dst;
        const CImNavBase* src;
        // Expected result of CopyNav; the next field is that of CopyNavRows, which differs only
        // where the depths do.
        zResult copy;
        zResult rows;
    };
    // An empty destination succeeds although its size differs from the source, so emptiness is
    // decided before sizes are compared. Null and invalid navs are refused.
    const Case cases[] = {
        {"null destination", nullptr, &other, kBadParameter, kBadParameter},
        {"null source", &whole, nullptr, kBadParameter, kBadParameter},
        {"invalid source", &whole, &invalid, kBadParameter, kBadParameter},
        {"invalid destination", &invalid, &other, kBadParameter, kBadParameter},
        {"empty destination, other size", &zero, &other, kSuccess, kSuccess},
        {"sizes differ", &whole, &part, kBadParameter, kBadParameter},
        {"depths differ, rows only", &greyNav, &other, kSuccess, kBadParameter},
        {"no conversion for 16 bits", &deepNav, &other, kBadParameter, kBadParameter},
        {"same size", &whole, &other, kSuccess, kSuccess},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(CopyNav(k.dst, k.src), k.copy);
        EXPECT_EQ(CopyNavRows(k.dst, k.src), k.rows);
    }
    // The one-way converters check both sides: here the source of the first is already 32-bit and
    // that of the second already 8-bit.
    EXPECT_EQ(CopyNav8To32(&whole, &other), kBadParameter);
    EXPECT_EQ(CopyNav32To8(&greyNav, &greyNav), kBadParameter);
}

TEST(CopyNavRows, RefusesACodedDestination) {
    auto image = MakeImage(20, 20, std::vector<CPixel>(400, 0xFF000000));
    auto source = MakeImage(20, 20, Numbered(400));
    // The nav is made while the pixels are still plain, and the image is coded afterwards.
    // CopyNavRows therefore has to look at the state of the image at the time of the call.
    CImNav dst(image.get(), nullptr);
    CImNav src(source.get(), nullptr);
    ASSERT_EQ(image->Compress(), kSuccess);
    ASSERT_EQ(image->IsCompressed(), 1);
    EXPECT_EQ(CopyNavRows(&dst, &src), kBadParameter);
}

TEST(CopyNavFromCoded, ReadsTheRunsAtEitherDepth) {
    const std::vector<CPixel> pixels = RunPattern32(30, 20, 11);
    const std::vector<uint8_t> values = RunPattern8(30, 20, 12);
    auto coded = MakeImage(30, 20, pixels);
    auto coded8 = MakeImage8(30, 20, values);
    auto plain = MakeImage(30, 20, pixels);
    ASSERT_EQ(coded->Compress(), kSuccess);
    ASSERT_EQ(coded8->Compress(), kSuccess);
    // Asserted because CopyNavFromCoded refuses plain sources, which would make the copies below
    // fail for another reason.
    ASSERT_EQ(coded->IsCompressed(), 1);
    ASSERT_EQ(coded8->IsCompressed(), 1);

    // Narrower than the source on purpose: columns 25 to 29 of the output must keep their
    // 0x12345678.
    const zCRect area(0, 0, 25, 20);
    auto out = MakeImage(30, 20, std::vector<CPixel>(600, 0x12345678));
    {
        CImNav dst(out.get(), &area);
        ASSERT_EQ(CopyNavFromCoded(&dst, coded.get()), kSuccess);
    }
    auto out8 = MakeImage8(30, 20, std::vector<uint8_t>(600, 1));
    {
        CImNav8 dst(out8.get(), nullptr);
        ASSERT_EQ(CopyNavFromCoded(&dst, coded8.get()), kSuccess);
    }
    EXPECT_EQ(Pixels8(out8.get()), values);
    const std::vector<CPixel> got = Pixels(out.get());
    for (int32_t y = 0; y < 20; ++y) {
        for (int32_t x = 0; x < 30; ++x) {
            const CPixel want = pixels[y * 30 + x];
            const CPixel have = got[y * 30 + x];
            // Where the source is fully transparent just the alpha is compared, since its colour
            // need not survive the coding.
            if (x >= 25) ASSERT_EQ(have, 0x12345678u);
            else if (want >> 24) ASSERT_EQ(have, want);
            else ASSERT_EQ(have >> 24, 0u);
        }
    }
    // A coded 8-bit source into 32-bit pixels comes out as opaque grey.
    auto grey = MakeImage(30, 20, std::vector<CPixel>(600, 0));
    {
        CImNav dst(grey.get(), nullptr);
        ASSERT_EQ(CopyNavFromCoded(&dst, coded8.get()), kSuccess);
    }
    // Multiplying by 0x010101 repeats the grey in the three colour bytes.
    EXPECT_EQ(Pixels(grey.get())[0], 0xFF000000u + values[0] * 0x010101u);

    auto big = MakeImage(31, 20, std::vector<CPixel>(620, 0));
    CImNav bigNav(big.get(), nullptr);
    CImNav outNav(out.get(), nullptr);
    CImage empty;
    // One column more than the source has is refused; a smaller destination was accepted above.
    EXPECT_EQ(CopyNavFromCoded(&bigNav, coded.get()), kBadParameter);
    EXPECT_EQ(CopyNavFromCoded(&outNav, plain.get()), kBadParameter);
    EXPECT_EQ(CopyNavFromCoded(&outNav, &empty), kBadParameter);
    EXPECT_EQ(CopyNavFromCoded(&outNav, nullptr), kBadParameter);
    EXPECT_EQ(CopyNavFromCoded(nullptr, coded.get()), kBadParameter);
}

TEST(CopyImage, CopiesTheSharedAreaAndRecodesACodedDestination) {
    const std::vector<CPixel> source = Numbered(6 * 4);
    auto src = MakeImage(6, 4, source);
    auto dst = MakeImage(20, 20, std::vector<CPixel>(400, 0xFF00FF00));
    ASSERT_EQ(dst->Compress(), kSuccess);
    ASSERT_EQ(dst->IsCompressed(), 1);
    ASSERT_EQ(CopyImage(dst.get(), src.get()), kSuccess);
    EXPECT_EQ(dst->IsCompressed(), 1);
    // The result has to be decoded before its pixels can be read and compared.
    ASSERT_EQ(dst->Decompress(), kSuccess);
    const std::vector<CPixel> got = Pixels(dst.get());
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 20; ++x)
            ASSERT_EQ(got[y * 20 + x], x < 6 && y < 4 ? source[y * 6 + x] : 0xFF00FF00u);

    // From a coded source onto a smaller plain destination.
    const std::vector<CPixel> pattern = RunPattern32(40, 30, 2);
    std::vector<CPixel> opaque = pattern;
    // Full alpha makes the colours survive the coding, so the pixels can be compared exactly
    // below.
    for (CPixel& p : opaque) p |= 0xFF000000;
    auto codedSrc = MakeImage(40, 30, opaque);
    ASSERT_EQ(codedSrc->Compress(), kSuccess);
    ASSERT_EQ(codedSrc->IsCompressed(), 1);
    auto small = MakeImage(10, 10, std::vector<CPixel>(100, 0));
    ASSERT_EQ(CopyImage(small.get(), codedSrc.get()), kSuccess);
    // Reading the runs must leave the source coded.
    EXPECT_EQ(codedSrc->IsCompressed(), 1);
    // Only the top left 10 x 10 of the source fits; its rows are 40 pixels apart, those of the
    // copy 10.
    const std::vector<CPixel> smallGot = Pixels(small.get());
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(smallGot[y * 10 + x], opaque[y * 40 + x]);

    CImage empty;
    // Images without pixels give kOutOfMemory, a null pointer gives kBadParameter.
    EXPECT_EQ(CopyImage(&empty, src.get()), kOutOfMemory);
    EXPECT_EQ(CopyImage(small.get(), &empty), kOutOfMemory);
    EXPECT_EQ(CopyImage(nullptr, src.get()), kBadParameter);
}

}  // namespace
