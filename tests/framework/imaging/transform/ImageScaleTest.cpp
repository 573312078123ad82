/*
 * Compares the scaling functions with slow reference versions that apply the same rules one pixel
 * at a time. Test data starts as a Grid, ToImage makes an image of it, a scaler runs on navs over
 * that image, and FromImage brings the result back. RefBilinear, RefBox, RefNearest and RefSampled
 * share Step, and the interpolating ones also share Phase, so a change to either shifts the
 * expected values of many tests. Sources may be plain or run-coded. Destinations often start as
 * noise, which shows the pixels a scaler leaves alone.
 */
#include "framework/imaging/transform/ImageScale.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/imaging/pixel/PixelHelpers.h"
#include "tests/framework/imaging/ImageFixtures.h"
#include "tests/framework/imaging/PixelTestSupport.h"
#include "tests/support/FailingAlloc.h"

namespace {

using namespace imagetest;
using pixeltest::Ch;
using pixeltest::FloorDiv;
using pixeltest::Make;

// Plain pixel grids at either depth: every value held as a CPixel, 8-bit values in
// the low byte.
struct Grid {
    int32_t w = 0;
    int32_t h = 0;
    int32_t depth = 4;
    std::vector<CPixel> px;
    // There is no bounds check, so callers clamp first. The index is formed in size_t, which keeps
    // large grids from overflowing.
    CPixel at(int64_t x, int64_t y) const { return px[size_t(y) * w + size_t(x)]; }
};

// The seed decides the content, so a failing case can be repeated. At depth 1 just the low byte of
// each generated value is kept.
Grid RandomGrid(int32_t w, int32_t h, int32_t depth, uint32_t seed) {
    pixeltest::Pixels gen(seed);
    Grid g{w, h, depth, {}};
    for (int32_t i = 0; i < w * h; ++i) g.px.push_back(depth == 4 ? gen.Next() : gen.Next() & 0xFF);
    return g;
}

std::unique_ptr<CImageBase> ToImage(const Grid& g) {
    if (g.depth == 4) return MakeImage(g.w, g.h, g.px);
    // Narrows each value to a byte, which loses nothing as long as a depth 1 grid holds values up
    // to 255.
    std::vector<uint8_t> values(g.px.begin(), g.px.end());
    return MakeImage8(g.w, g.h, values);
}

// The inverse of ToImage; size and depth are taken from the image, so a result can be compared
// with a reference grid directly.
Grid FromImage(CImageBase* image) {
    Grid g{image->width, image->height, image->bytesPerPixel, {}};
    if (g.depth == 4) {
        g.px = Pixels(image);
    } else {
        for (uint8_t v : Pixels8(image)) g.px.push_back(v);
    }
    return g;
}

// The depth conversion of a result.
CPixel Convert(CPixel v, int32_t fromDepth, int32_t toDepth) {
    if (fromDepth == toDepth) return v;
    // Grey to colour repeats the byte and sets full alpha: 7 gives 0xFF070707. Colour to grey is
    // the truncated mean of the three colours, without alpha.
    if (toDepth == 4) return 0xFF000000u + v * 0x010101u;
    return CPixel((Ch(v, 1) + Ch(v, 2) + Ch(v, 3)) / 3);
}

// Source pixels per destination pixel with 16 fraction bits, rounded down: 10 onto 23 gives 655360
// / 23 = 28493. The 64-bit product matters for sources of 32768 pixels and more.
int64_t Step(int64_t src, int64_t dst) { return src * 65536 / dst; }
// How far before source pixel 0 the first sample lies. Equal sizes give 0, an exact copy. Halving
// has step 0x20000 and phase -0x10000, so sampling begins at pixel 1. Enlarging by more than two
// starts at -0.5.
int64_t Phase(int64_t step) { return step >= 0x8000 ? 0x10000 - step : 0x8000; }

// Bilinear as the rules state it, in 32-bit positions: n is the unsigned integer part,
// one that reads as 0x8000 or more is the -0.5 start.
struct Tap {
    // The two source indexes and the weight of the second, from 0 to 255.
    int64_t n0, n1, w;
    // Set where there is no second pixel to blend with; n0 and n1 are then equal.
    bool single;
};
// Scaling 2 pixels to 5 has step 26214 and positions -32768, -6554, 19660, 45874 and 72088. The
// first two are negative, read as 0xFFFF and use pixel 0 alone; the next two mix pixels 0 and 1
// with weights 76 and 179; the last uses pixel 1 alone.
Tap RefTap(int64_t i, int64_t step, int64_t size) {
    const int32_t p = int32_t(i * step - Phase(step));
    const uint32_t n = uint32_t(p) >> 16;
    const int64_t w = (p >> 8) & 255;
    if (n < size - 1) return {n, n + 1, w, false};
    // A negative position has a huge unsigned integer part, which is what tells the start of the
    // row from its end.
    const int64_t c = n >= 0x8000 ? 0 : n;
    return {c, c, w, true};
}

Grid RefBilinear(const Grid& src, int32_t w, int32_t h, int32_t depth) {
    Grid out{w, h, depth, {}};
    const int64_t sx = Step(src.w, w), sy = Step(src.h, h);
    for (int32_t y = 0; y < h; ++y) {
        const Tap ty = RefTap(y, sy, src.h);
        for (int32_t x = 0; x < w; ++x) {
            const Tap tx = RefTap(x, sx, src.w);
            CPixel v = 0;
            const int channels = src.depth == 4 ? 4 : 1;
            for (int c = 0; c < channels; ++c) {
                // Channel 0 sits in the top byte of a 32-bit pixel; an 8-bit source has its one
                // value in the low byte.
                const int shift = src.depth == 4 ? 24 - 8 * c : 0;
                auto ch = [&](int64_t px, int64_t py) { return int64_t((src.at(px, py) >> shift) & 0xFF); };
                int64_t r;
                // Away from the edges the rows are blended horizontally first and the two results
                // vertically. The order matters, because rounding takes place at both stages.
                if (!tx.single) {
                    const int64_t top = pixeltest::L(ch(tx.n0, ty.n0), ch(tx.n1, ty.n0), tx.w);
                    const int64_t bottom = pixeltest::L(ch(tx.n0, ty.n1), ch(tx.n1, ty.n1), tx.w);
                    r = pixeltest::L(top, bottom, ty.w);
                } else if (src.depth == 4) {
                    r = pixeltest::L(ch(tx.n0, ty.n0), ch(tx.n0, ty.n1), ty.w);
                } else {
                    // Single columns of an 8-bit source go through L1 instead of L. RefSampled
                    // does not make this distinction, which is why coded sources have their own
                    // reference.
                    r = pixeltest::L1(ch(tx.n0, ty.n0), ch(tx.n0, ty.n1), ty.w);
                }
                v |= CPixel(r) << shift;
            }
            // Depth changes after the interpolation, so rounding happens at the depth of the
            // source.
            out.px.push_back(Convert(v, src.depth, depth));
        }
    }
    return out;
}

// Box means with true division; empty boxes keep `before`.
Grid RefBox(const Grid& src, const Grid& before) {
    Grid out = before;
    const int64_t sx = Step(src.w, out.w), sy = Step(src.h, out.h);
    for (int64_t y = 0; y < out.h; ++y) {
        for (int64_t x = 0; x < out.w; ++x) {
            // A box ends where the next begins, so no source pixel is counted twice. 5 onto 17 has
            // step 19275: columns 0 to 2 get empty boxes, and column 3 runs from 57825 to 77100
            // and takes source pixel 0.
            const int64_t x0 = x * sx / 65536, x1 = (x + 1) * sx / 65536;
            const int64_t y0 = y * sy / 65536, y1 = (y + 1) * sy / 65536;
            const int64_t count = (x1 - x0) * (y1 - y0);
            // Skips the division by zero and leaves the pixel as it was.
            if (count == 0) continue;
            int64_t sum[4] = {0, 0, 0, 0};
            for (int64_t r = y0; r < y1; ++r)
                for (int64_t c = x0; c < x1; ++c)
                    for (int i = 0; i < 4; ++i) sum[i] += Ch(src.at(c, r), i);
            CPixel v;
            if (src.depth == 1) {
                // An 8-bit value sits in the low byte, so its total is in sum[3].
                v = Convert(CPixel(sum[3] / count), 1, out.depth);
            } else if (out.depth == 4) {
                v = Make(sum[0] / count, sum[1] / count, sum[2] / count, sum[3] / count);
            } else {
                // Divides once instead of averaging three means. With two pixels and sums of 3, 3
                // and 0 this gives 6 / 6 = 1, whereas the separate means 1, 1 and 0 would give 0.
                v = CPixel((sum[1] + sum[2] + sum[3]) / (3 * count));
            }
            out.px[size_t(y * out.w + x)] = v;
        }
    }
    return out;
}

Grid RefNearest(const Grid& src, int32_t w, int32_t h, int32_t depth) {
    Grid out{w, h, depth, {}};
    // No phase is applied, so sampling starts at pixel 0 and stops short of the far edge: 100 onto
    // 7 has step 936228, and the last column reads source pixel 85.
    const int64_t sx = Step(src.w, w), sy = Step(src.h, h);
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x) out.px.push_back(Convert(src.at(x * sx / 65536, y * sy / 65536), src.depth, depth));
    return out;
}

struct Size {
    int32_t sw, sh, dw, dh;
    std::string Name() const {
        return std::to_string(sw) + "x" + std::to_string(sh) + " to " + std::to_string(dw) + "x" + std::to_string(dh);
    }
};

// Covers equal sizes, enlarging, shrinking, single rows and columns, and axes that go opposite
// ways. Of these, 13 x 9 to 4 x 3 is the one pair whose steps are both at least 2 and thus the one
// that makes ScaleNav use boxes.
const Size kSizes[] = {
    {10, 7, 10, 7},  {10, 7, 23, 15}, {5, 4, 17, 13}, {10, 7, 7, 5}, {13, 9, 4, 3},
    {1, 1, 5, 3},    {6, 1, 3, 4},    {2, 2, 5, 5},   {9, 9, 3, 20}, {100, 3, 7, 2},
};

TEST(ScaleNav, MatchesThePhaseAndRoundingRulesAtEveryDepth) {
    for (const Size& s : kSizes) {
        for (int32_t sd : {4, 1}) {
            for (int32_t dd : {4, 1}) {
                for (int32_t allowBox : {0, 1, 2}) {
                    // 2: no scratch memory, so the rows are not shared between samples.
                    SCOPED_TRACE(s.Name() + " depths " + std::to_string(dd) + "/" + std::to_string(sd) +
                                 " box " + std::to_string(allowBox));
                    const Grid src = RandomGrid(s.sw, s.sh, sd, uint32_t(s.sw * 7 + sd));
                    const Grid before = RandomGrid(s.dw, s.dh, dd, 99);
                    auto srcImage = ToImage(src);
                    auto dstImage = ToImage(before);
                    {
                        CImNav dst(dstImage.get(), nullptr);
                        CImNav from(srcImage.get(), nullptr);
                        std::optional<FailingAlloc> noMemory;
                        // Emplaced after the navs exist and gone at the end of the block, so the
                        // failure covers the scaling call but not the reading of the result. The
                        // call must still succeed, with the same pixels.
                        if (allowBox == 2) noMemory.emplace(0);
                        ASSERT_EQ(ScaleNav(&dst, &from, allowBox == 1), kSuccess);
                    }
                    // Boxes need permission and a source at least twice as large on both axes;
                    // 0x20000 is a step of 2.
                    const bool box = allowBox == 1 && Step(s.sw, s.dw) >= 0x20000 && Step(s.sh, s.dh) >= 0x20000;
                    const Grid want = box ? RefBox(src, before) : RefBilinear(src, s.dw, s.dh, dd);
                    ASSERT_EQ(FromImage(dstImage.get()).px, want.px);
                }
            }
        }
    }
}

// ScaleNavBox is called directly here, so boxes are also used for enlarging. Empty ones then
// occur, and the noise of the destination has to survive in them.
TEST(ScaleNav, BoxAndNearestMatchTheirRules) {
    for (const Size& s : kSizes) {
        for (int32_t sd : {4, 1}) {
            for (int32_t dd : {4, 1}) {
                SCOPED_TRACE(s.Name() + " depths " + std::to_string(dd) + "/" + std::to_string(sd));
                const Grid src = RandomGrid(s.sw, s.sh, sd, uint32_t(s.sh * 5 + sd));
                const Grid before = RandomGrid(s.dw, s.dh, dd, 7);
                auto srcImage = ToImage(src);
                auto boxImage = ToImage(before);
                auto nearImage = ToImage(before);
                {
                    CImNav from(srcImage.get(), nullptr);
                    CImNav box(boxImage.get(), nullptr);
                    CImNav near(nearImage.get(), nullptr);
                    ASSERT_EQ(ScaleNavBox(&box, &from), kSuccess);
                    ASSERT_EQ(ScaleNavNearest(&near, &from), kSuccess);
                }
                EXPECT_EQ(FromImage(boxImage.get()).px, RefBox(src, before).px);
                EXPECT_EQ(FromImage(nearImage.get()).px, RefNearest(src, s.dw, s.dh, dd).px);
            }
        }
    }
}

TEST(ScaleNav, NamedCases) {
    const Grid src = RandomGrid(100, 100, 4, 3);
    auto srcImage = ToImage(src);
    CImNav from(srcImage.get(), nullptr);

    // The same size copies exactly.
    auto same = MakeImage(100, 100, std::vector<CPixel>(10000, 0));
    CImNav sameNav(same.get(), nullptr);
    // Boxes are allowed, yet the step of 1 is too small for them, so the copy is exact.
    ASSERT_EQ(ScaleNav(&sameNav, &from, 1), kSuccess);
    EXPECT_EQ(Pixels(same.get()), src.px);

    // Halving without the box samples the odd source pixels exactly.
    auto half = MakeImage(50, 50, std::vector<CPixel>(2500, 0));
    CImNav halfNav(half.get(), nullptr);
    ASSERT_EQ(ScaleNav(&halfNav, &from, 0), kSuccess);
    // The step is 0x20000 and the phase -0x10000, so position x lies at 2x + 1 with a weight of 0.
    for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 50; ++x) ASSERT_EQ(halfNav.At(x, y), src.at(2 * x + 1, 2 * y + 1));

    // A single pixel fills any destination.
    auto one = MakeImage(1, 1, {0x80402010});
    CImNav oneNav(one.get(), nullptr);
    auto filled = MakeImage(7, 3, std::vector<CPixel>(21, 0));
    CImNav filledNav(filled.get(), nullptr);
    ASSERT_EQ(ScaleNav(&filledNav, &oneNav, 0), kSuccess);
    EXPECT_EQ(Pixels(filled.get()), std::vector<CPixel>(21, 0x80402010));
}

TEST(ScaleNav, ArgumentChecks) {
    // 32767 pixels is the first width refused here, 32766 the last accepted. Beyond this range an
    // integer part of 0x8000 could mean either a real column or a start before the image.
    auto wide = MakeImage8(32767, 1, std::vector<uint8_t>(32767, 5));
    auto widest = MakeImage8(32766, 1, std::vector<uint8_t>(32766, 5));
    auto dst = MakeImage8(3, 1, {0, 0, 0});
    CImage empty;
    // Has a height but no width, so it counts as a source without pixels.
    CImage8 none(0, 4);
    CImNav dstNav(dst.get(), nullptr);
    CImNav wideNav(wide.get(), nullptr);
    CImNav widestNav(widest.get(), nullptr);
    CImNav emptyNav(&empty, nullptr);
    CImNav noneNav(&none, nullptr);
    EXPECT_EQ(ScaleNav(&dstNav, &wideNav, 0), kBadParameter);
    // The refusal must come before the first pixel is written.
    EXPECT_EQ(Pixels8(dst.get()), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(ScaleNav(&dstNav, &widestNav, 0), kSuccess);
    EXPECT_EQ(Pixels8(dst.get()), (std::vector<uint8_t>{5, 5, 5}));

    using Form = zResult (*)(CImNavBase*, const CImNavBase*);
    // The lambda fixes the box argument, so that the five functions share one signature and the
    // same checks.
    const Form forms[] = {
        [](CImNavBase* d, const CImNavBase* s) { return ScaleNav(d, s, 1); },
        ScaleNavBox,
        ScaleNavNearest,
        ScaleNavOver,
        ScaleNavAlpha,
    };
    for (Form form : forms) {
        EXPECT_EQ(form(&dstNav, &emptyNav), kBadParameter);
        EXPECT_EQ(form(&dstNav, &noneNav), kBadParameter);
        EXPECT_EQ(form(&dstNav, nullptr), kBadParameter);
        EXPECT_EQ(form(nullptr, &widestNav), kBadParameter);
        EXPECT_EQ(form(&emptyNav, &widestNav), kBadParameter);
        // An empty destination is no failure, whatever the source.
        const zCRect nothing(0, 0, 0, 1);
        CImNav zero(dst.get(), &nothing);
        EXPECT_EQ(form(&zero, &noneNav), kSuccess);
    }
}

// Sources of 32768 pixels and more: steps, box edges and sums stay exact.
TEST(ScaleNav, LargeSourcesStayExact) {
    // More than 65536, so a column number no longer fits 16 bits, and the step onto one pixel,
    // 70000 * 65536, passes 32 bits.
    const int32_t w = 70000;
    std::vector<CPixel> row(w);
    uint64_t sum[4] = {0, 0, 0, 0};
    for (int32_t x = 0; x < w; ++x) {
        // The three colours vary with different periods, so a box that is shifted or cut short
        // changes the sums.
        row[x] = Make(255, x % 256, (x / 256) % 256, 255 - x % 200);
        for (int i = 0; i < 4; ++i) sum[i] += Ch(row[x], i);
    }
    auto src = MakeImage(w, 1, row);
    CImNav from(src.get(), nullptr);
    const CPixel mean = Make(sum[0] / w, sum[1] / w, sum[2] / w, sum[3] / w);

    auto one = MakeImage(1, 1, {0});
    CImNav oneNav(one.get(), nullptr);
    ASSERT_EQ(ScaleNavBox(&oneNav, &from), kSuccess);
    EXPECT_EQ(oneNav.At(0, 0), mean);
    // With full alpha throughout, the weights cancel out and the weighted mean equals the plain
    // one.
    ASSERT_EQ(ScaleNavAlpha(&oneNav, &from), kSuccess);
    EXPECT_EQ(oneNav.At(0, 0), mean);

    // Opaque boxes of 2 x 35000: alpha-weighted sums far beyond 32 bits.
    auto two = MakeImage(w, 2, [&] {
        std::vector<CPixel> px(row);
        px.insert(px.end(), row.begin(), row.end());
        return px;
    }());
    CImNav twoNav(two.get(), nullptr);
    auto over = MakeImage(2, 1, {0xFF000000, 0xFF000000});
    CImNav overNav(over.get(), nullptr);
    // Each box holds 70000 pixels, and 70000 * 255 * 255 is about 4.55e9, more than 32 bits hold.
    ASSERT_EQ(ScaleNavOver(&overNav, &twoNav), kSuccess);
    for (int32_t x = 0; x < 2; ++x) {
        // Summing one row is enough: the second row is identical, so it doubles both the sum and
        // the count.
        uint64_t s[4] = {0, 0, 0, 0};
        for (int32_t c = x * 35000; c < (x + 1) * 35000; ++c)
            for (int i = 1; i < 4; ++i) s[i] += Ch(row[c], i);
        EXPECT_EQ(overNav.At(x, 0), Make(255, s[1] / 35000, s[2] / 35000, s[3] / 35000)) << x;
    }

    auto three = MakeImage(3, 1, {0, 0, 0});
    CImNav threeNav(three.get(), nullptr);
    ASSERT_EQ(ScaleNavNearest(&threeNav, &from), kSuccess);
    // The step is 70000 / 3 = 23333.33 pixels, giving columns 0, 23333 and 46666 after rounding
    // down.
    EXPECT_EQ(Pixels(three.get()), (std::vector<CPixel>{row[0], row[23333], row[46666]}));
}

TEST(ScaleNavOver, CompositesAlphaAwareSamples) {
    for (const Size& s : kSizes) {
        SCOPED_TRACE(s.Name());
        const Grid src = RandomGrid(s.sw, s.sh, 4, uint32_t(s.sw + 3 * s.sh));
        const Grid before = RandomGrid(s.dw, s.dh, 4, 11);
        auto srcImage = ToImage(src);
        auto overImage = ToImage(before);
        auto alphaImage = ToImage(before);
        {
            CImNav from(srcImage.get(), nullptr);
            CImNav over(overImage.get(), nullptr);
            CImNav alpha(alphaImage.get(), nullptr);
            ASSERT_EQ(ScaleNavOver(&over, &from), kSuccess);
            ASSERT_EQ(ScaleNavAlpha(&alpha, &from), kSuccess);
        }
        const int64_t sx = Step(s.sw, s.dw), sy = Step(s.sh, s.dh);
        // The two functions choose differently: ScaleNavOver needs both axes to shrink by two or
        // more before it uses boxes, ScaleNavAlpha just one.
        const bool overBox = sx >= 0x20000 && sy >= 0x20000;
        const bool alphaBox = sx >= 0x20000 || sy >= 0x20000;
        const Grid over = FromImage(overImage.get());
        const Grid alpha = FromImage(alphaImage.get());
        for (int32_t y = 0; y < s.dh; ++y) {
            for (int32_t x = 0; x < s.dw; ++x) {
                // Alpha-weighted box mean, or the alpha-aware bilinear sample.
                auto boxMean = [&](bool atLeastOne) -> CPixel {
                    int64_t x0 = x * sx / 65536, x1 = (x + 1) * sx / 65536;
                    int64_t y0 = y * sy / 65536, y1 = (y + 1) * sy / 65536;
                    // When only one axis shrinks, a box on the other may be empty, so it is
                    // widened to one source pixel. ScaleNavOver does not need this, as both its
                    // steps are at least 2.
                    if (atLeastOne) {
                        x1 = std::max(x1, x0 + 1);
                        y1 = std::max(y1, y0 + 1);
                    }
                    int64_t a = 0, c[4] = {0, 0, 0, 0};
                    for (int64_t r = y0; r < y1; ++r)
                        for (int64_t q = x0; q < x1; ++q) {
                            a += Ch(src.at(q, r), 0);
                            // Colours are weighted by alpha, so transparent pixels do not tint the
                            // mean. An opaque 200 beside a transparent 100 gives colour 200 and
                            // alpha 255 / 2 = 127.
                            for (int i = 1; i < 4; ++i) c[i] += Ch(src.at(q, r), i) * Ch(src.at(q, r), 0);
                        }
                    // A fully transparent box has no weights to divide by and yields 0.
                    if (a == 0) return 0;
                    return Make(a / ((x1 - x0) * (y1 - y0)), c[1] / a, c[2] / a, c[3] / a);
                };
                CPixel sample;
                const Tap tx = RefTap(x, sx, s.sw), ty = RefTap(y, sy, s.sh);
                if (!tx.single) {
                    sample = BilinearBlendPixelsAlpha(src.at(tx.n0, ty.n0), src.at(tx.n1, ty.n0),
                                                      src.at(tx.n0, ty.n1), src.at(tx.n1, ty.n1),
                                                      uint32_t(tx.w), uint32_t(ty.w));
                } else {
                    // Single columns are blended vertically by the ordinary lerp, without alpha
                    // weighting.
                    LerpPixels(sample, src.at(tx.n0, ty.n0), src.at(tx.n0, ty.n1), uint32_t(ty.w));
                }
                CPixel wantOver = before.at(x, y);
                const CPixel p = overBox ? boxMean(false) : sample;
                // Transparent samples are skipped, so the destination keeps its exact value there.
                if (p >> 24) BlendPixelOver(wantOver, p);
                ASSERT_EQ(over.at(x, y), wantOver) << x << "," << y;
                ASSERT_EQ(alpha.at(x, y), alphaBox ? boxMean(true) : sample) << x << "," << y;
            }
        }
    }
}

TEST(ScaleNavOver, TransparentSourceLeavesTheDestination) {
    // White with zero alpha: if its colour leaked into the result, the noise below would change.
    auto clear = MakeImage(40, 40, std::vector<CPixel>(1600, 0x00FFFFFF));
    // The sizes take the three paths in turn: boxes, enlarging, and a mild shrink by 4 / 3 that
    // stays bilinear.
    for (const Size& s : {Size{40, 40, 13, 7}, Size{40, 40, 60, 50}, Size{40, 40, 30, 30}}) {
        SCOPED_TRACE(s.Name());
        const Grid start = RandomGrid(s.dw, s.dh, 4, 5);
        auto dst = ToImage(start);
        ASSERT_EQ(ScaleImageOver(dst.get(), clear.get()), kSuccess);
        EXPECT_EQ(FromImage(dst.get()).px, start.px);
    }
}

TEST(ScaleNavAlpha, ShrinkingOneAxisUsesBoxesOneRowHigh) {
    const Grid src = RandomGrid(8, 2, 4, 21);
    auto srcImage = ToImage(src);
    auto dst = MakeImage(2, 4, std::vector<CPixel>(8, 0));
    ASSERT_EQ(ScaleImageAlpha(dst.get(), srcImage.get()), kSuccess);
    const Grid got = FromImage(dst.get());
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 2; ++x) {
            int64_t a = 0, c[4] = {0, 0, 0, 0};
            // Columns have step 4 and rows step 0.5. Row edges are therefore 0, 0, 1, 1 and 2:
            // rows 0 and 2 would be empty and are widened to one source row, which makes the
            // source row y / 2.
            for (int32_t q = 4 * x; q < 4 * x + 4; ++q) {
                const CPixel p = src.at(q, y / 2);
                a += Ch(p, 0);
                for (int i = 1; i < 4; ++i) c[i] += Ch(p, i) * Ch(p, 0);
            }
            const CPixel want = a == 0 ? 0 : Make(a / 4, c[1] / a, c[2] / a, c[3] / a);
            EXPECT_EQ(got.at(x, y), want) << x << "," << y;
        }
    }
}

// What the block samplers give: rows p >> 16 and the next one, columns likewise, all
// clamped to the source, the right neighbour repeating the left one at the edges; every
// lerp is L. For 32-bit sources this is what ScaleNav gives too.
Grid RefSampled(const Grid& src, int32_t w, int32_t h, int32_t depth) {
    Grid out{w, h, depth, {}};
    const int64_t sx = Step(src.w, w), sy = Step(src.h, h);
    auto clampTo = [](int64_t v, int64_t size) { return std::min<int64_t>(std::max<int64_t>(v, 0), size - 1); };
    for (int64_t y = 0; y < h; ++y) {
        // Kept in 64 bits and signed, so positions before the image stay negative and large ones
        // do not wrap as they do in RefTap.
        const int64_t py = y * sy - Phase(sy);
        const int64_t r0 = clampTo(py >> 16, src.h), r1 = clampTo((py >> 16) + 1, src.h);
        const int64_t wy = (py >> 8) & 255;
        for (int64_t x = 0; x < w; ++x) {
            const int64_t px = x * sx - Phase(sx);
            const int64_t col = px >> 16;
            const int64_t c0 = clampTo(col, src.w);
            // Before the first column and at the last one the neighbour is the column itself, so
            // the weight has no effect there.
            const int64_t c1 = (col >= 0 && col < src.w - 1) ? col + 1 : c0;
            const int64_t wx = (px >> 8) & 255;
            CPixel v = 0;
            const int channels = src.depth == 4 ? 4 : 1;
            for (int c = 0; c < channels; ++c) {
                const int shift = src.depth == 4 ? 24 - 8 * c : 0;
                auto ch = [&](int64_t qx, int64_t qy) { return int64_t((src.at(qx, qy) >> shift) & 0xFF); };
                const int64_t top = pixeltest::L(ch(c0, r0), ch(c1, r0), wx);
                const int64_t bottom = pixeltest::L(ch(c0, r1), ch(c1, r1), wx);
                v |= CPixel(pixeltest::L(top, bottom, wy)) << shift;
            }
            out.px.push_back(Convert(v, src.depth, depth));
        }
    }
    return out;
}

// Codes a grid's image; opaque-ish pixels keep their colours through the runs.
std::unique_ptr<CImageBase> CodedImage(const Grid& g) {
    auto image = ToImage(g);
    // EXPECT instead of ASSERT, because a fatal assertion can't be used in a function that returns
    // a value.
    EXPECT_EQ(image->Compress(), kSuccess);
    EXPECT_EQ(image->IsCompressed(), 1);
    return image;
}

Grid RunGrid(int32_t w, int32_t h, int32_t depth, uint32_t seed) {
    Grid g{w, h, depth, {}};
    if (depth == 1) {
        for (uint8_t v : RunPattern8(w, h, seed)) g.px.push_back(v);
    } else {
        // Gives each pixel an alpha of at least 1, since the colour of a fully transparent pixel
        // may be lost in the coding.
        for (CPixel p : RunPattern32(w, h, seed)) g.px.push_back(p | 0x01000000);
    }
    return g;
}

TEST(ScaleNavFromCoded, ReadsTheRunsAsThePlainFormsReadPixels) {
    // 17 x 13, 9 x 7 and no others have both steps at 2 or more, so form 1 falls back to sampling
    // for the rest.
    const Size sizes[] = {{40, 30, 40, 30}, {40, 30, 97, 61}, {40, 30, 17, 13}, {40, 30, 9, 7},
                          {40, 30, 130, 11}, {60, 20, 3, 50}};
    for (const Size& s : sizes) {
        for (int32_t sd : {4, 1}) {
            for (int32_t dd : {4, 1}) {
                SCOPED_TRACE(s.Name() + " depths " + std::to_string(dd) + "/" + std::to_string(sd));
                const Grid src = RunGrid(s.sw, s.sh, sd, uint32_t(s.dw + sd));
                auto coded = CodedImage(src);
                auto plain = ToImage(src);
                const Grid before = RandomGrid(s.dw, s.dh, dd, 4);
                // Forms 0 and 1 are ScaleNavFromCoded with that value as its box argument, 2 is
                // the box form and 3 the nearest one.
                for (int32_t form = 0; form < 4; ++form) {
                    SCOPED_TRACE(form);
                    // Both destinations start with the same noise, so pixels skipped by empty
                    // boxes compare equal too.
                    auto a = ToImage(before);
                    auto b = ToImage(before);
                    CImNav fromPlain(plain.get(), nullptr);
                    CImNav dstA(a.get(), nullptr);
                    CImNav dstB(b.get(), nullptr);
                    Grid want;
                    switch (form) {
                        case 0:
                        case 1: {
                            ASSERT_EQ(ScaleNavFromCoded(&dstA, coded.get(), form), kSuccess);
                            const bool box = form == 1 && Step(s.sw, s.dw) >= 0x20000 &&
                                             Step(s.sh, s.dh) >= 0x20000;
                            if (box) {
                                ASSERT_EQ(ScaleNav(&dstB, &fromPlain, 1), kSuccess);
                                want = FromImage(b.get());
                            } else {
                                // ScaleNav cannot serve as the reference here, since its edge
                                // columns for 8-bit sources round differently.
                                want = RefSampled(src, s.dw, s.dh, dd);
                            }
                            break;
                        }
                        case 2:
                            ASSERT_EQ(ScaleNavBoxFromCoded(&dstA, coded.get()), kSuccess);
                            ASSERT_EQ(ScaleNavBox(&dstB, &fromPlain), kSuccess);
                            want = FromImage(b.get());
                            break;
                        default:
                            ASSERT_EQ(ScaleNavNearestFromCoded(&dstA, coded.get()), kSuccess);
                            ASSERT_EQ(ScaleNavNearest(&dstB, &fromPlain), kSuccess);
                            want = FromImage(b.get());
                            break;
                    }
                    ASSERT_EQ(FromImage(a.get()).px, want.px);
                }
            }
        }
    }
}

TEST(ScaleImage, DecodesAndRecodesACodedDestination) {
    auto dst = MakeImage(30, 30, std::vector<CPixel>(900, 0xFF808080));
    ASSERT_EQ(dst->Compress(), kSuccess);
    ASSERT_EQ(dst->IsCompressed(), 1);
    auto src = MakeImage(3, 3, std::vector<CPixel>(9, 0xFF102030));
    ASSERT_EQ(ScaleImage(dst.get(), src.get(), 1), kSuccess);
    EXPECT_EQ(dst->IsCompressed(), 1);
    // Decoding comes first, both for reading the pixels and for the step below, which codes this
    // image afresh.
    ASSERT_EQ(dst->Decompress(), kSuccess);
    EXPECT_EQ(Pixels(dst.get()), std::vector<CPixel>(900, 0xFF102030));

    // Noise no longer codes: the destination stays plain.
    const Grid noise = RandomGrid(30, 30, 4, 8);
    auto noisy = ToImage(noise);
    ASSERT_EQ(dst->Compress(), kSuccess);
    ASSERT_EQ(ScaleImageNearest(dst.get(), noisy.get()), kSuccess);
    EXPECT_EQ(dst->IsCompressed(), 0);
    EXPECT_EQ(Pixels(dst.get()), noise.px);

    auto coded = CodedImage(RunGrid(40, 30, 4, 1));
    // These two take no coded source; the destination is plain at this point, so the source is
    // what they refuse.
    EXPECT_EQ(ScaleImageOver(dst.get(), coded.get()), kBadParameter);
    EXPECT_EQ(ScaleImageAlpha(dst.get(), coded.get()), kBadParameter);
    CImage empty;
    EXPECT_EQ(ScaleImage(&empty, src.get(), 0), kOutOfMemory);
    EXPECT_EQ(ScaleImage(dst.get(), &empty, 0), kOutOfMemory);
    EXPECT_EQ(ScaleImage(nullptr, src.get(), 0), kBadParameter);
    CImNav nav(dst.get(), nullptr);
    // The coded forms refuse a plain source instead of reading its pixels as runs.
    EXPECT_EQ(ScaleNavFromCoded(&nav, noisy.get(), 0), kBadParameter);
    EXPECT_EQ(ScaleNavBoxFromCoded(&nav, &empty), kBadParameter);
    EXPECT_EQ(ScaleNavNearestFromCoded(&nav, nullptr), kBadParameter);
}

TEST(ScaleNavFromCoded, LargeCodedSources) {
    // 40000 x 9 of one colour per row half: the steps onto one pixel overflow 32 bits.
    std::vector<CPixel> px(40000 * 9);
    // The halves differ in the last byte, 0 and 0xFE, so the mean over the full width is 0x7F. A
    // lost or shifted part of the sum would move it.
    for (size_t i = 0; i < px.size(); ++i) px[i] = (i % 40000) < 20000 ? 0xFF000000 : 0xFF0000FE;
    auto coded = MakeImage(40000, 9, px);
    ASSERT_EQ(coded->Compress(), kSuccess);
    ASSERT_EQ(coded->IsCompressed(), 1);
    auto dst = MakeImage(1, 1, {0});
    CImNav nav(dst.get(), nullptr);
    ASSERT_EQ(ScaleNavBoxFromCoded(&nav, coded.get()), kSuccess);
    EXPECT_EQ(nav.At(0, 0), 0xFF00007Fu);
    ASSERT_EQ(ScaleNavFromCoded(&nav, coded.get(), 1), kSuccess);
    EXPECT_EQ(nav.At(0, 0), 0xFF00007Fu);
    ASSERT_EQ(ScaleNavNearestFromCoded(&nav, coded.get()), kSuccess);
    // Nearest sampling has no phase and reads column 0, which belongs to the first half.
    EXPECT_EQ(nav.At(0, 0), 0xFF000000u);
    auto two = MakeImage(2, 1, {0, 0});
    CImNav twoNav(two.get(), nullptr);
    // Sampling works here without boxes although 40000 columns exceed the width at which ScaleNav
    // gives up. The step is 20000 pixels, so the samples fall on columns 19999 and 39999, one in
    // each half.
    ASSERT_EQ(ScaleNavFromCoded(&twoNav, coded.get(), 0), kSuccess);
    EXPECT_EQ(Pixels(two.get()), (std::vector<CPixel>{0xFF000000, 0xFF0000FE}));
}

}  // namespace
