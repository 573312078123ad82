/*
 * Checks run-length coding of 8-bit and 32-bit images by its exact coded units, by decoding, and
 * by bilinear sampling straight from a block. Encoding reads an image through a navigator and
 * fills a block with one offset per row, then the runs, then a spare zero unit. Seek places the
 * cursor on a pixel of a row, and Next or NextRun moves it right from there. A block that would
 * not shrink enough holds the plain pixels with coded at 0, and readers must behave alike on both
 * forms. The closing tests reach the same coding through an image's Compress and Decompress.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/imaging/rle/CRLE.h"
#include "framework/imaging/rle/CRLE8.h"
#include "framework/imaging/rle/CRLE8Sampler.h"
#include "framework/imaging/rle/CRLESampler.h"
#include "tests/framework/imaging/ImageFixtures.h"
#include "tests/framework/imaging/PixelTestSupport.h"
#include "tests/support/FailingAlloc.h"

namespace {

using namespace imagetest;
using Bytes = std::vector<uint8_t>;
using Words = std::vector<uint32_t>;

Bytes Repeat(size_t n, uint8_t v) { return Bytes(n, v); }
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Adding one per step, with wrap-around at 256, keeps neighbours unequal, so a ramp of any length
// offers the coder no repeat and has to come out as literals.
Bytes Ramp(size_t n, uint8_t from) {
    Bytes out;
    for (size_t i = 0; i < n; ++i) out.push_back(uint8_t(from + i));
    return out;
}

// Codes one row through the row coder into a generous block.
Bytes CodeRow8(const Bytes& row) {
    auto image = MakeImage8(int32_t(row.size()), 1, row);
    CImNav8 nav(image.get(), nullptr);
    CRLE8 block;
    // A run of n pixels costs at most n + 1 bytes, which never exceeds 2 * n. Two bytes per pixel,
    // the 4-byte row table and the spare byte therefore hold whatever runs the coder picks; a
    // single pixel gets 4 + 2 + 1 = 7 bytes.
    EXPECT_TRUE(block.Resize(uint32_t(4 + 2 * row.size() + 1), 1));
    EXPECT_EQ(block.EncodeRows(nav), kSuccess);
    EXPECT_EQ(block.coded, 1);
    uint32_t first;
    // Copied out with memcpy because the block is a plain byte buffer. The offset counts from the
    // start of the block, so with a one-row table the runs begin at 4.
    std::memcpy(&first, block.data, 4);
    EXPECT_EQ(first, 4u);
    Bytes runs(block.data + 4, block.data + block.count);
    // Drop the unused tail of the generous block.
    size_t used = 0;
    // Walks the runs by their control bytes: the low seven bits give the pixels covered, and a set
    // high bit means that many values follow instead of one. For a, b, c, c, c, d the steps are 4,
    // 2 and 2 bytes, so 8 are kept. Progress depends on runs never being empty.
    for (size_t covered = 0; covered < row.size();) {
        const uint8_t c = runs[used];
        const size_t n = c & 0x7F;
        used += (c & 0x80) ? 1 + n : 2;
        covered += n;
    }
    runs.resize(used);
    return runs;
}

TEST(CRLE8Coder, RunChoiceAndCaps) {
    const uint8_t a = 'a', b = 'b', c = 'c', d = 'd';
    struct Case {
        const char* name;
        Bytes row;
        Bytes runs;
    };
    // A literal ends with the first pixel that equals its right neighbour, and that pixel belongs
    // to the literal. So a, b, b gives a literal of two and then a lone b, not a literal of one
    // and a pair. Both kinds of run stop at 126 pixels: 300 equal ones split into 126, 126 and 48
    // (0x30).
    const Case cases[] = {
        {"literal, repeat, last pixel", {a, b, c, c, c, d}, {0x83, a, b, c, 0x02, c, 0x81, d}},
        {"single pixel", {a}, {0x81, a}},
        {"pair", {a, a}, {0x02, a}},
        {"literal to the row's end", {a, b, c}, {0x83, a, b, c}},
        {"literal ends with the first of a pair", {a, b, b}, {0x82, a, b, 0x81, b}},
        {"repeat at the cap", Repeat(126, a), {0x7E, a}},
        {"one past the cap", Repeat(127, a), {0x7E, a, 0x81, a}},
        {"two past the cap", Repeat(128, a), {0x7E, a, 0x02, a}},
        {"300 equal", Repeat(300, a), {0x7E, a, 0x7E, a, 0x30, a}},
        {"literal at the cap", Ramp(126, 0), Concat({{0xFE}, Ramp(126, 0)})},
        {"literal past the cap", Ramp(130, 0), Concat({{0xFE}, Ramp(126, 0), {0x84}, Ramp(4, 126)})},
        {"repeat then literal", Concat({Repeat(5, a), {b, c}}), {0x05, a, 0x82, b, c}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(CodeRow8(k.row), k.runs);
    }
}

TEST(CRLE8Coder, NineByNineOfOneValueCodesWithTableRunsAndSpare) {
    auto image = MakeImage8(9, 9, Bytes(81, 7));
    CImNav8 nav(image.get(), nullptr);
    CRLE8 block;
    // 36 bytes of row table, nine runs of 2 bytes and the spare byte make 55, well below the 81
    // bytes of plain pixels.
    EXPECT_EQ(block.EstimateSize(nav), 55);
    ASSERT_EQ(block.Encode(nav), kSuccess);
    EXPECT_EQ(block.coded, 1);
    ASSERT_EQ(block.count, 55u);
    for (int32_t y = 0; y < 9; ++y) {
        uint32_t offset;
        std::memcpy(&offset, block.data + 4 * y, 4);
        // Offsets are relative to the whole block, not to the end of the table, hence the 36 in
        // front of the 2 bytes per row.
        EXPECT_EQ(offset, uint32_t(36 + 2 * y));
        EXPECT_EQ(block.data[offset], 9);
        EXPECT_EQ(block.data[offset + 1], 7);
    }
    EXPECT_EQ(block.data[54], 0);
}

TEST(CRLE8Coder, SmallOrIncompressibleImagesStayRaw) {
    struct Case {
        const char* name;
        int32_t w, h;
        Bytes values;
    };
    Bytes noRuns(400);
    // Steps of 37 modulo 256 keep neighbours in a row different, so each row is one literal of 21
    // bytes. With the table and spare byte that is 80 + 420 + 1 = 501 bytes against 400 plain
    // ones.
    for (size_t i = 0; i < noRuns.size(); ++i) noRuns[i] = uint8_t(i * 37 + i / 20);
    // The first two would pay if size alone decided: 8 by 100 of one value needs 400 + 200 + 1 =
    // 601 bytes out of 800. They stay raw because a side is only 8 pixels long, while the 9 by 9
    // image above is coded.
    const Case cases[] = {
        {"8 wide", 8, 100, Bytes(800, 1)},
        {"8 high", 100, 8, Bytes(800, 1)},
        {"no neighbours equal", 20, 20, noRuns},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Bytes& values = k.values;
        auto image = MakeImage8(k.w, k.h, values);
        CImNav8 nav(image.get(), nullptr);
        CRLE8 block;
        ASSERT_EQ(block.Encode(nav), kSuccess);
        EXPECT_EQ(block.coded, 0);
        EXPECT_EQ(block.count, uint32_t(k.w * k.h));
        EXPECT_EQ(Bytes(block.data, block.data + block.count), values);
    }
}

// Rows of cost 76 (literal of 73, repeat of 27) or 75 (literal of 72, repeat of 28) on
// a 100 x 100 image: the estimate is 400 + 7500 + rows76 + 1.
Bytes ThresholdRows(int32_t rows76) {
    Bytes values;
    for (int32_t y = 0; y < 100; ++y) {
        const int32_t literal = y < rows76 ? 73 : 72;
        // The alternating 10 and 11 stop one pixel before the literal's length because the first
        // 200 still joins the literal. With 73, columns 0 to 71 alternate, column 72 closes the
        // literal, and 27 equal pixels remain: 1 + 73 + 2 = 76 bytes.
        for (int32_t x = 0; x < 100; ++x) values.push_back(x < literal - 1 ? uint8_t(10 + x % 2) : 200);
    }
    return values;
}

TEST(CRLE8Coder, CodesOnlyBelowEightyPercent) {
    struct Case {
        int32_t rows76;
        int32_t estimate;
        int32_t coded;
    };
    // The two cases sit on either side of the limit. 7999 is below 80% of 10000 and is coded; 8000
    // is exactly 80% and stays raw, so the comparison is strict.
    for (const Case& k : {Case{98, 7999, 1}, Case{99, 8000, 0}}) {
        SCOPED_TRACE(k.estimate);
        auto image = MakeImage8(100, 100, ThresholdRows(k.rows76));
        CImNav8 nav(image.get(), nullptr);
        CRLE8 block;
        EXPECT_EQ(block.EstimateSize(nav), k.estimate);
        ASSERT_EQ(block.Encode(nav), kSuccess);
        EXPECT_EQ(block.coded, k.coded);
        EXPECT_EQ(block.count, uint32_t(k.coded ? k.estimate : 10000));
    }
}

TEST(CRLE8Coder, RowCoderRefusesABlockTooSmall) {
    auto image = MakeImage8(20, 20, Bytes(400, 3));
    CImNav8 nav(image.get(), nullptr);
    CRLE8 block;
    ASSERT_TRUE(block.Resize(80 + 2 * 19, 1));  // one run short
    EXPECT_EQ(block.EncodeRows(nav), kBadParameter);
    // A refused encode must not leave the block marked as coded, or a reader would take
    // half-written runs for complete rows.
    EXPECT_EQ(block.coded, 0);
    ASSERT_TRUE(block.Resize(40, 1));  // not even the row table
    EXPECT_EQ(block.EncodeRows(nav), kBadParameter);
}

TEST(CRLE8Coder, ChannelOfThirtyTwoBitPixels) {
    std::vector<CPixel> pixels(20 * 20, 0x80FF0011);
    // Row 0 differs from the other rows in both alpha and green, while red and blue are the same
    // throughout. Reading a wrong channel or a wrong row therefore gives a value other than the
    // expected one.
    for (int32_t x = 0; x < 20; ++x) pixels[x] = 0x00FF2211;
    auto image = MakeImage(20, 20, pixels);
    CImNav nav(image.get(), nullptr);
    for (int32_t fromAlpha : {0, 1}) {
        SCOPED_TRACE(fromAlpha);
        CRLE8 block;
        ASSERT_EQ(block.EncodeChannel(nav, fromAlpha), kSuccess);
        EXPECT_EQ(block.coded, 1);
        // The channel estimate has to equal the coded size exactly, as it does for 8-bit images,
        // since the choice between coded and raw rests on it.
        EXPECT_EQ(block.count, uint32_t(block.EstimateChannelSize(nav, fromAlpha)));
        block.Seek(0, 0);
        EXPECT_EQ(block.Next(), fromAlpha ? 0x00 : 0x22);
        block.Seek(5, 1);
        EXPECT_EQ(block.Next(), fromAlpha ? 0x80 : 0x00);
    }
    // An 8-bit navigator has no channels to pick from.
    auto grey = MakeImage8(20, 20, Bytes(400, 1));
    CImNav greyNav(grey.get(), nullptr);
    CRLE8 block;
    EXPECT_EQ(block.EncodeChannel(greyNav, 1), kBadParameter);
}

TEST(CRLECoder, RunsOfPixels) {
    const CPixel p = 0xFF102030, q = 0x80405060, r = 0x01405060;
    struct Case {
        const char* name;
        std::vector<CPixel> row;
        Words runs;
    };
    // Here the units are 32-bit words: a count, with the top bit set for a literal, then the
    // pixels. Two pixels match when they are equal or when both have alpha 0, and a repeat stores
    // the first of them. Hence 0x00000001 stands for the three differently coloured transparent
    // pixels.
    const Case cases[] = {
        {"no length cap", std::vector<CPixel>(300, p), {300, p}},
        {"transparent pixels of any colour match", {0x00000001, 0x00FFFFFF, 0x00123456}, {3, 0x00000001}},
        {"alpha tells apart equal colours", {q, q, r, r}, {2, q, 2, r}},
        {"opaque must match exactly", {p, p, p + 1, p + 1}, {2, p, 2, p + 1}},
        {"literal", {p, q, r}, {0x80000003, p, q, r}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto image = MakeImage(int32_t(k.row.size()), 1, k.row);
        CImNav nav(image.get(), nullptr);
        CRLE block;
        // An exact fit: one word of row table, the expected runs and the spare word. One word less
        // would not hold the result, so this also pins the smallest block the row coder accepts
        // for these runs.
        ASSERT_TRUE(block.Resize(uint32_t(1 + k.runs.size() + 1), 1));
        ASSERT_EQ(block.EncodeRows(nav), kSuccess);
        EXPECT_EQ(block.data[0], 1u);
        EXPECT_EQ(Words(block.data + 1, block.data + block.count - 1), k.runs);
        EXPECT_EQ(block.data[block.count - 1], 0u);
    }
}

TEST(CRLECoder, TransparentRowDecodesToTheFirstColour) {
    std::vector<CPixel> pixels(16 * 16);
    // i stays below 256, so the top byte is 0 and the pixels are transparent, each in its own
    // grey. A row then collapses into one repeat of its first pixel.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = CPixel(i * 0x010101);
    auto image = MakeImage(16, 16, pixels);
    CImNav nav(image.get(), nullptr);
    CRLE block;
    ASSERT_EQ(block.Encode(nav), kSuccess);
    EXPECT_EQ(block.coded, 1);
    EXPECT_EQ(block.count, 16u + 2 * 16 + 1);
    for (int32_t y = 0; y < 16; ++y) {
        block.Seek(0, y);
        for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(block.Next(), pixels[y * 16]);
    }
}

// Decoding by a seek to each row (or into it) and steps of Next gives back the area.
template <class Block, class V>
void ExpectDecodes(Block& block, const std::vector<V>& expected, int32_t w, int32_t h,
                   bool mergeTransparent) {
    // Starting at columns other than 0 makes Seek enter a run part-way, where it has to set up
    // both the position and what is left of the run.
    for (int32_t x0 : {0, 1, w / 2, w - 1}) {
        for (int32_t y = 0; y < h; ++y) {
            block.Seek(x0, y);
            for (int32_t x = x0; x < w; ++x) {
                const V want = expected[size_t(y) * w + x];
                const V got = block.Next();
                // Coding may replace a transparent pixel's colour with that of the run's first
                // pixel, so for those pixels only the alpha can be compared.
                if (mergeTransparent && (uint32_t(want) >> 24) == 0) {
                    ASSERT_EQ(uint32_t(got) >> 24, 0u) << x << "," << y;
                } else {
                    ASSERT_EQ(got, want) << x << "," << y;
                }
            }
        }
    }
}

TEST(CRLEDecode, ReproducesTheImage) {
    struct Size {
        int32_t w, h;
    };
    // 300 columns exceed the 126-pixel cap of 8-bit runs, and 5 by 5 lies below the size at which
    // coding is asserted. Decoding has to agree in both situations.
    for (Size s : {Size{9, 9}, Size{300, 20}, Size{40, 70}, Size{5, 5}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        const Bytes values = RunPattern8(s.w, s.h, uint32_t(s.w * 31 + s.h));
        auto image8 = MakeImage8(s.w, s.h, values);
        CRLE8 block8;
        ASSERT_EQ(block8.EncodeImage(image8.get()), kSuccess);
        ExpectDecodes(block8, values, s.w, s.h, false);

        const std::vector<CPixel> pixels = RunPattern32(s.w, s.h, uint32_t(s.w + s.h));
        auto image = MakeImage(s.w, s.h, pixels);
        CRLE block;
        ASSERT_EQ(block.EncodeImage(image.get()), kSuccess);
        ExpectDecodes(block, pixels, s.w, s.h, true);
        if (s.w >= 9 && s.h >= 9) {
            EXPECT_EQ(block8.coded, 1);
            EXPECT_EQ(block.coded, 1);
        }
    }
}

// NextRun gives what as many Next calls give, and leaves the cursor as they would, for
// pieces of rows that start and end inside runs and across them, coded and raw.
template <class Block, class V>
void ExpectRunsMatchNext(Block& block, int32_t w, int32_t h) {
    // A second block with the same contents lets both ways of reading advance independently. Seek
    // and Next also depend on width, height and coded, so those are copied along with the units;
    // count is in units, hence the factor sizeof(V).
    Block twin;
    ASSERT_TRUE(twin.Resize(block.count, 1));
    std::memcpy(twin.data, block.data, sizeof(V) * block.count);
    twin.width = block.width;
    twin.height = block.height;
    twin.coded = block.coded;
    for (int32_t piece : {1, 2, 3, 7, 64, w}) {
        for (int32_t y = 0; y < h; ++y) {
            SCOPED_TRACE(testing::Message() << "pieces of " << piece << " on row " << y);
            // Shifts the starting column by 5 from row to row, so that the pieces meet the runs at
            // varying places.
            const int32_t x0 = (y * 5) % w;
            block.Seek(x0, y);
            twin.Seek(x0, y);
            for (int32_t x = x0; x < w; x += piece) {
                const int32_t n = std::min(piece, w - x);
                // Each buffer has one extra element, prefilled with 0x5A. If NextRun wrote past n,
                // the comparison of the whole vectors would show it.
                std::vector<V> runs(size_t(n) + 1, V(0x5A)), pixels(size_t(n) + 1, V(0x5A));
                block.NextRun(runs.data(), n);
                for (int32_t i = 0; i < n; ++i) pixels[size_t(i)] = twin.Next();
                ASSERT_EQ(runs, pixels) << "from " << x;
                // The blocks own separate memory, so the cursors are compared as distances from
                // their starts. Equal values alone would not do: a wrong remaining or literal
                // would only surface in a later piece.
                ASSERT_EQ(block.cursor - block.data, twin.cursor - twin.data) << "from " << x;
                ASSERT_EQ(block.remaining, twin.remaining);
                ASSERT_EQ(block.literal, twin.literal);
            }
        }
    }
}

TEST(CRLEDecode, RunsAtATimeMatchPixelsAtATime) {
    for (int32_t w : {9, 37, 300}) {
        SCOPED_TRACE(w);
        const int32_t h = 11;
        CRLE8 block8;
        // The image is a temporary that is gone after this statement, so the block has to decode
        // from its own data without going back to the image.
        ASSERT_EQ(block8.EncodeImage(MakeImage8(w, h, RunPattern8(w, h, uint32_t(w))).get()), kSuccess);
        ExpectRunsMatchNext<CRLE8, uint8_t>(block8, w, h);
        CRLE block;
        ASSERT_EQ(block.EncodeImage(MakeImage(w, h, RunPattern32(w, h, uint32_t(w + 1))).get()), kSuccess);
        EXPECT_EQ(block.coded, 1);
        ExpectRunsMatchNext<CRLE, CPixel>(block, w, h);
        // Noise does not pay to code: the raw form.
        std::vector<CPixel> noise(size_t(w) * h);
        // The multiplier's low 24 bits are not zero, so neighbouring colours differ, and full
        // alpha rules out a match as transparent. Each row would be one literal of w + 1 words
        // plus a table entry, more than the w plain words.
        for (size_t i = 0; i < noise.size(); ++i) noise[i] = CPixel(i * 2654435761u) | 0xFF000000u;
        CRLE raw;
        ASSERT_EQ(raw.EncodeImage(MakeImage(w, h, noise).get()), kSuccess);
        EXPECT_EQ(raw.coded, 0);
        ExpectRunsMatchNext<CRLE, CPixel>(raw, w, h);
    }
}

TEST(CRLEEncode, FailuresGiveCodes) {
    auto image = MakeImage8(20, 20, Bytes(400, 3));
    CRLE8 block;
    {
        FailingAlloc fail(0);
        EXPECT_EQ(block.EncodeImage(image.get()), kOutOfMemory);
    }
    // After the failed allocation the block must describe no image, so that its size and form do
    // not promise pixels it lacks.
    EXPECT_EQ(block.width, 0);
    EXPECT_EQ(block.coded, 0);
    CImage8 empty;
    // A source without pixels and a null source share the code for failed allocation, whereas a
    // wrong depth or a negative size gives kBadParameter.
    EXPECT_EQ(block.EncodeImage(&empty), kOutOfMemory);
    EXPECT_EQ(block.EncodeImage(nullptr), kOutOfMemory);
    EXPECT_EQ(block.EstimateImageSize(&empty), 0);
    CImage wrongDepth(4, 4);
    CImNav8 nav(&wrongDepth, nullptr);
    EXPECT_EQ(block.Encode(nav), kBadParameter);
    EXPECT_EQ(block.AllocateRaw(-1, 3), kBadParameter);
    ASSERT_EQ(block.AllocateRaw(3, 2), kSuccess);
    EXPECT_EQ(Bytes(block.data, block.data + block.count), Bytes(6, 0));
}

// The sampler's value from the plain pixels: clamped rows and columns, the right
// neighbour repeating the left one at the last column and before the first.
template <class V>
V ReferenceSample(const std::vector<V>& px, int32_t w, int32_t h, int32_t x, int32_t y0, int32_t y1,
                  uint32_t fx, uint32_t fy) {
    auto at = [&](int32_t c, int32_t r) {
        return px[size_t(std::clamp(r, 0, h - 1)) * w + std::clamp(c, 0, w - 1)];
    };
    // Past either edge both columns clamp to the same pixel, so fx has no effect there. With w 40
    // and x 43, left and right are both column 39.
    const int32_t right = (x >= 0 && x < w - 1) ? x + 1 : x;
    const V tl = at(x, y0), tr = at(right, y0), bl = at(x, y1), br = at(right, y1);
    if constexpr (sizeof(V) == 1) {
        // The weights are taken as signed because b - a can be negative. Flooring matters for
        // falling values: from 1 to 0 at weight 128 the step is -128 / 256, which floors to -1,
        // while plain integer division would give 0.
        auto lerp = [](int32_t a, int32_t b, int32_t f) { return a + pixeltest::FloorDiv((b - a) * f, 256); };
        const int32_t top = int32_t(lerp(tl, tr, fx));
        const int32_t bottom = int32_t(lerp(bl, br, fx));
        return V(lerp(top, bottom, fy));
    } else {
        V out = 0;
        // Channel 0 is the top byte. Rows are blended horizontally first and the two results
        // vertically; rounding happens at each stage, so swapping the stages could change the last
        // bit.
        for (int i = 0; i < 4; ++i) {
            const int64_t top = pixeltest::L(pixeltest::Ch(tl, i), pixeltest::Ch(tr, i), fx);
            const int64_t bottom = pixeltest::L(pixeltest::Ch(bl, i), pixeltest::Ch(br, i), fx);
            out |= V(pixeltest::L(top, bottom, fy)) << (24 - 8 * i);
        }
        return out;
    }
}

template <class Sampler, class Block, class V>
void ExpectSamples(Block& block, const std::vector<V>& px, int32_t w, int32_t h) {
    Sampler sampler;
    sampler.block = &block;
    // Steps of one, repeats, jumps back and forth, and columns beyond both edges.
    const int32_t columns[] = {-1, 0, 0, 1, 2, 5, 6, 3, w - 2, w - 1, w - 1, w + 3, -4, 0};
    const uint32_t weights[] = {0, 1, 128, 255};
    // Runs from the row above the image to the row below it. At y0 = h both rows clamp to the last
    // one, so fy has no effect.
    for (int32_t y0 = -1; y0 <= h; ++y0) {
        const int32_t y1 = y0 + 1;
        sampler.SetRows(-1, y0, y1);
        int step = 0;
        for (int32_t x : columns) {
            // fx changes at each step and fy at every second one, so repeated columns such as 0, 0
            // come with different weights. A sampler that kept its last result instead of its
            // pixels would fail here.
            const uint32_t fx = weights[step % 4];
            const uint32_t fy = weights[(step / 2) % 4];
            ++step;
            const V want = ReferenceSample(px, w, h, x, y0, y1, fx, fy);
            ASSERT_EQ(sampler.Sample(x, fx, fy), want) << "x " << x << " y0 " << y0;
        }
    }
}

TEST(CRLESamplers, MatchBilinearOfThePlainPixels) {
    const int32_t w = 40, h = 12;
    const Bytes values = RunPattern8(w, h, 5);
    auto image8 = MakeImage8(w, h, values);
    std::vector<CPixel> pixels = RunPattern32(w, h, 9);
    for (CPixel& p : pixels) p |= 0x01000000;  // keep colours: no transparent merging
    auto image = MakeImage(w, h, pixels);
    CRLE8 block8;
    CRLE block;
    ASSERT_EQ(block8.EncodeImage(image8.get()), kSuccess);
    ASSERT_EQ(block.EncodeImage(image.get()), kSuccess);
    ASSERT_EQ(block8.coded, 1);
    ASSERT_EQ(block.coded, 1);
    ExpectSamples<CRLE8Sampler>(block8, values, w, h);
    ExpectSamples<CRLESampler>(block, pixels, w, h);

    // A raw block samples the same way.
    auto small = MakeImage8(4, 3, Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    CRLE8 raw;
    ASSERT_EQ(raw.EncodeImage(small.get()), kSuccess);
    ASSERT_EQ(raw.coded, 0);
    ExpectSamples<CRLE8Sampler>(raw, Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 4, 3);
}

TEST(CImageCoding, CompressAndDecompress) {
    const std::vector<CPixel> pixels = RunPattern32(64, 48, 3);
    auto image = MakeImage(64, 48, pixels);
    ASSERT_EQ(image->Compress(), kSuccess);
    EXPECT_EQ(image->IsCompressed(), 1);
    EXPECT_EQ(image->valid, 1);
    EXPECT_EQ(image->pixels, nullptr);
    // A non-null start value proves that LockPixels writes the pointer. On a compressed image
    // locking succeeds but yields null, so callers have to test the pointer as well as the result.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(image->LockPixels(&bits), kSuccess);
    EXPECT_EQ(bits, nullptr);
    EXPECT_EQ(image->Compress(), kSuccess);
    ASSERT_EQ(image->Decompress(), kSuccess);
    EXPECT_EQ(image->IsCompressed(), 0);
    EXPECT_EQ(image->block, nullptr);
    const std::vector<CPixel> back = Pixels(image.get());
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (pixels[i] >> 24) ASSERT_EQ(back[i], pixels[i]) << i;
        else ASSERT_EQ(back[i] >> 24, 0u) << i;
    }

    const Bytes values = RunPattern8(64, 48, 4);
    auto image8 = MakeImage8(64, 48, values);
    ASSERT_EQ(image8->Compress(), kSuccess);
    EXPECT_EQ(image8->IsCompressed(), 1);
    ASSERT_EQ(image8->Decompress(), kSuccess);
    EXPECT_EQ(Pixels8(image8.get()), values);
    EXPECT_EQ(image8->Decompress(), kSuccess);
}

TEST(CImageCoding, CompressKeepsImagesPlainWhenCodingDoesNotPay) {
    struct Case {
        int32_t rows76;
        int32_t compressed;
    };
    for (const Case& k : {Case{98, 1}, Case{99, 0}}) {
        SCOPED_TRACE(k.rows76);
        auto image = MakeImage8(100, 100, ThresholdRows(k.rows76));
        ASSERT_EQ(image->Compress(), kSuccess);
        EXPECT_EQ(image->IsCompressed(), k.compressed);
        EXPECT_EQ(image->block != nullptr, k.compressed == 1);
        EXPECT_EQ(image->pixels == nullptr, k.compressed == 1);
    }
    // Success from Compress does not mean the image is now compressed: this one is left plain.
    // IsCompressed has to be asked afterwards.
    CImage aligned(20, 20, true);
    EXPECT_EQ(aligned.Compress(), kSuccess);
    EXPECT_EQ(aligned.IsCompressed(), 0);
}

TEST(CImageCoding, FreeBitsAndFailures) {
    auto image = MakeImage(20, 20, std::vector<CPixel>(400, 0xFF000000));
    ASSERT_EQ(image->Compress(), kSuccess);
    ASSERT_EQ(image->IsCompressed(), 1);
    {
        FailingAlloc fail(0);
        EXPECT_EQ(image->Decompress(), kOutOfMemory);
    }
    // Decompress must obtain its pixel memory before giving up the block. Dropping the block first
    // would lose the image when memory runs out.
    EXPECT_EQ(image->IsCompressed(), 1);
    image->FreeBits();
    EXPECT_EQ(image->IsCompressed(), 0);
    EXPECT_EQ(image->block, nullptr);
    EXPECT_EQ(image->valid, 0);

    auto plain = MakeImage8(20, 20, Bytes(400, 9));
    // Covers a failure at the first allocation and at the second. In both cases the plain pixels
    // must survive and no half-built block may stay attached.
    for (int successes : {0, 1}) {
        FailingAlloc fail(successes);
        EXPECT_EQ(plain->Compress(), kOutOfMemory);
        EXPECT_EQ(plain->IsCompressed(), 0);
        EXPECT_EQ(plain->block, nullptr);
    }
    EXPECT_EQ(Pixels8(plain.get()), Bytes(400, 9));
}

}  // namespace
