// TIFF files read as their tags say: every orientation turned and mirrored into the
// picture's own rows on each of the decoder's paths, the layouts other programs write,
// codings whose decoder gives a strip only whole, and headers whose fields multiply
// past any integer refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "framework/host/codecs.h"
#include "tests/support/CodecBuffers.h"
#include "tests/support/PictureBytes.h"

namespace {

using host::CodecStatus;
using Bytes = std::vector<uint8_t>;

class TiffPixels final : public host::PixelTarget {
public:
    void* Prepare(int32_t w, int32_t h, ptrdiff_t* rowBytes) override {
        width = w;
        height = h;
        argb.assign(size_t(w) * size_t(h), 0);
        *rowBytes = ptrdiff_t(w) * 4;
        return argb.data();
    }
    uint32_t At(int32_t x, int32_t y) const { return argb[size_t(y) * size_t(width) + size_t(x)]; }
    int32_t width = 0, height = 0;
    std::vector<uint32_t> argb;
};

CodecStatus DecodeTiff(const Bytes& tiff, TiffPixels& pixels) {
    VectorSource source(tiff);
    return host::DecodeArgb(source, pixels);
}

// The picture the files hold, as it is to be seen: 20 x 17, so that a turned picture's
// sides differ and it spans two 16 x 16 tiles each way. Each pixel's colour is one of 16
// (for the palettes) or a level of its own in each sample.
constexpr uint32_t kShownWidth = 20;
constexpr uint32_t kShownHeight = 17;

uint32_t PaletteIndex(uint32_t x, uint32_t y) { return (x * 3 + y * 5) % 16; }
uint32_t PaletteColour(uint32_t index) { return 0xFF000000u | (index * 16) << 16 | (255 - index * 9) << 8 | index * 5; }

struct Sampled {
    uint32_t grey, r, g, b;
};
Sampled Levels(uint32_t x, uint32_t y) { return {(x * 11 + y * 3) & 0xFF, x * 12, y * 14, (x * y + 40) & 0xFF}; }

// Where stored pixel (x, y) of a file of that orientation is seen in the picture: the
// stored rows run along the picture's top, bottom, left or right side (1 to 8 in TIFF's
// order of the tag's values).
void Seen(uint16_t orientation, uint32_t x, uint32_t y, uint32_t& shownX, uint32_t& shownY) {
    const uint32_t w = kShownWidth - 1, h = kShownHeight - 1;
    switch (orientation) {
        case 1: shownX = x, shownY = y; break;      // rows left to right, top first
        case 2: shownX = w - x, shownY = y; break;  // right to left, top first
        case 3: shownX = w - x, shownY = h - y; break;
        case 4: shownX = x, shownY = h - y; break;
        case 5: shownX = y, shownY = x; break;      // rows top to bottom, left column first
        case 6: shownX = w - y, shownY = x; break;  // top to bottom, right column first
        case 7: shownX = w - y, shownY = h - x; break;
        default: shownX = y, shownY = h - x; break;
    }
}

enum class Kind { kGrey, kRgb, kPalette };

struct TiffLayout {
    const char* name;
    Kind kind;
    uint16_t bits;
    bool tiled;  // 16 x 16 tiles, else strips of 7 rows
};

// The stored samples of one pixel, packed at `bits` bits each (little-endian 16-bit).
void PutPixel(const TiffLayout& layout, uint32_t shownX, uint32_t shownY, std::vector<uint32_t>& samples) {
    const Sampled s = Levels(shownX, shownY);
    const uint32_t scale = layout.bits == 16 ? 257 : 1;
    switch (layout.kind) {
        case Kind::kGrey: samples.push_back(s.grey * scale); break;
        case Kind::kRgb:
            for (uint32_t v : {s.r, s.g, s.b}) samples.push_back(v * scale);
            break;
        case Kind::kPalette: samples.push_back(PaletteIndex(shownX, shownY)); break;
    }
}

Bytes Pack(const std::vector<uint32_t>& samples, uint16_t bits) {
    Bytes out;
    if (bits == 4) {
        for (size_t i = 0; i < samples.size(); i += 2) {
            out.push_back(uint8_t(samples[i] << 4 | (i + 1 < samples.size() ? samples[i + 1] : 0)));
        }
    } else {
        for (uint32_t v : samples) {
            out.push_back(uint8_t(v));
            if (bits == 16) out.push_back(uint8_t(v >> 8));
        }
    }
    return out;
}

// An uncompressed file of the picture stored in the layout and the orientation.
Bytes OrientedTiff(const TiffLayout& layout, uint16_t orientation) {
    const bool turned = orientation >= 5;
    const uint32_t width = turned ? kShownHeight : kShownWidth;
    const uint32_t height = turned ? kShownWidth : kShownHeight;
    const uint32_t blockWidth = layout.tiled ? 16 : width;
    const uint32_t blockHeight = layout.tiled ? 16 : 7;
    std::vector<Bytes> blocks;
    for (uint32_t by = 0; by < height; by += blockHeight) {
        for (uint32_t bx = 0; bx < width; bx += blockWidth) {
            Bytes block;
            const uint32_t rows = layout.tiled ? blockHeight : std::min(blockHeight, height - by);
            for (uint32_t y = by; y < by + rows; ++y) {
                std::vector<uint32_t> samples;
                for (uint32_t x = bx; x < bx + blockWidth; ++x) {
                    uint32_t shownX = 0, shownY = 0;
                    Seen(orientation, x, y, shownX, shownY);
                    if (x < width && y < height) {
                        PutPixel(layout, shownX, shownY, samples);
                    } else {
                        PutPixel(layout, 0, 0, samples);  // a tile's part beyond the picture
                    }
                }
                const Bytes row = Pack(samples, layout.bits);
                block.insert(block.end(), row.begin(), row.end());
            }
            blocks.push_back(block);
        }
    }
    const uint32_t samples = layout.kind == Kind::kRgb ? 3 : 1;
    const uint32_t photometric = layout.kind == Kind::kRgb ? 2 : layout.kind == Kind::kPalette ? 3 : 1;
    std::vector<TiffTag> tags = {{256, 4, {width}},
                                 {257, 4, {height}},
                                 {258, 3, std::vector<uint32_t>(samples, layout.bits)},
                                 {259, 3, {1}},
                                 {262, 3, {photometric}}};
    if (!layout.tiled) tags.push_back({273, 4, {}});
    tags.push_back({274, 3, {orientation}});
    tags.push_back({277, 3, {samples}});
    if (!layout.tiled) tags.push_back({278, 4, {blockHeight}});
    if (!layout.tiled) tags.push_back({279, 4, {}});
    if (layout.kind == Kind::kPalette) {
        std::vector<uint32_t> map(3u << layout.bits, 0);
        const uint32_t entries = 1u << layout.bits;
        for (uint32_t i = 0; i < 16; ++i) {
            const uint32_t c = PaletteColour(i);
            map[i] = (c >> 16 & 0xFF) * 257;
            map[entries + i] = (c >> 8 & 0xFF) * 257;
            map[2 * entries + i] = (c & 0xFF) * 257;
        }
        tags.push_back({320, 3, map});
    }
    if (layout.tiled) {
        tags.push_back({322, 4, {blockWidth}});
        tags.push_back({323, 4, {blockHeight}});
        tags.push_back({324, 4, {}});
        tags.push_back({325, 4, {}});
    }
    return TiffFile(tags, blocks);
}

uint32_t Expected(const TiffLayout& layout, uint32_t x, uint32_t y) {
    if (layout.kind == Kind::kPalette) return PaletteColour(PaletteIndex(x, y));
    const Sampled s = Levels(x, y);
    if (layout.kind == Kind::kGrey) return 0xFF000000u | s.grey * 0x010101u;
    return 0xFF000000u | s.r << 16 | s.g << 8 | s.b;
}

// The plain reader (8 and 16 bits, strips and tiles) and libtiff's RGBA reader (the
// palettes; 4 bits in 16 x 16 tiles of 128 bytes, as ImageMagick writes a picture of
// 16 colours) each show all eight orientations: the first four mirrored, the last four
// turned a quarter besides.
TEST(TiffOrientation, EveryOrientationIsShownTurnedAndMirroredAsTagged) {
    const TiffLayout layouts[] = {
        {"grey, 8 bits", Kind::kGrey, 8, false},     {"grey, 16 bits", Kind::kGrey, 16, false},
        {"RGB, 8 bits", Kind::kRgb, 8, false},       {"RGB, 16 bits", Kind::kRgb, 16, false},
        {"RGB, 8 bits in tiles", Kind::kRgb, 8, true}, {"palette, 8 bits", Kind::kPalette, 8, false},
        {"palette, 4 bits in tiles", Kind::kPalette, 4, true},
    };
    for (const TiffLayout& layout : layouts) {
        for (uint16_t orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(std::string(layout.name) + ", orientation " + std::to_string(orientation));
            TiffPixels pixels;
            ASSERT_EQ(DecodeTiff(OrientedTiff(layout, orientation), pixels), CodecStatus::kOk);
            ASSERT_EQ(pixels.width, int32_t(kShownWidth));
            ASSERT_EQ(pixels.height, int32_t(kShownHeight));
            for (uint32_t y = 0; y < kShownHeight; ++y) {
                for (uint32_t x = 0; x < kShownWidth; ++x) {
                    ASSERT_EQ(pixels.At(int32_t(x), int32_t(y)), Expected(layout, x, y))
                        << "at " << x << ", " << y;
                }
            }
        }
    }
}

// A JBIG picture (written by libtiff) of 4096 x 4096 in one strip, four times taller
// than the rows the reader takes at a time: its decoder gives the strip only whole. Its
// top half's rows start with a black pixel.
const uint8_t kJbig4096[] = {
    0x49, 0x49, 0x2a, 0x00, 0x6e, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00,
    0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0xae,
    0x10, 0x00, 0xc0, 0x38, 0xdb, 0x3b, 0x03, 0xc0, 0x4d, 0x01, 0xff, 0x40,
    0xff, 0x40, 0xff, 0x40, 0xff, 0x40, 0xff, 0x40, 0xff, 0x40, 0xff, 0x40,
    0xff, 0x40, 0xff, 0x40, 0xff, 0x40, 0xff, 0x40, 0xff, 0x40, 0xff, 0x40,
    0xff, 0x40, 0xff, 0x40, 0xff, 0x40, 0xff, 0x40, 0x63, 0xc7, 0x04, 0xff,
    0x40, 0xff, 0x40, 0xff, 0x40, 0xff, 0x40, 0xff, 0x40, 0xff, 0x40, 0xff,
    0x40, 0xff, 0x40, 0xff, 0x40, 0xff, 0x40, 0xff, 0x40, 0xff, 0x40, 0xff,
    0x40, 0xff, 0x40, 0xff, 0x40, 0xff, 0x40, 0xff, 0x40, 0xff, 0x40, 0xff,
    0x40, 0x00, 0x09, 0x00, 0x00, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x00, 0x10, 0x00, 0x00, 0x01, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x00, 0x10, 0x00, 0x00, 0x02, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x00, 0x00, 0x03, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x65, 0x87, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x11, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x08, 0x00, 0x00, 0x00, 0x15, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x00, 0x00, 0x16, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x00, 0x10, 0x00, 0x00, 0x17, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x65, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

TEST(TiffStrips, AStripItsCodingGivesOnlyWholeIsReadWhole) {
    TiffPixels pixels;
    ASSERT_EQ(DecodeTiff(Bytes(std::begin(kJbig4096), std::end(kJbig4096)), pixels), CodecStatus::kOk);
    ASSERT_EQ(pixels.width, 4096);
    ASSERT_EQ(pixels.height, 4096);
    for (int32_t y = 0; y < 4096; y += 31) {
        ASSERT_EQ(pixels.At(0, y), y < 2048 ? 0xFF000000u : 0xFFFFFFFFu) << "row " << y;
        ASSERT_EQ(pixels.At(1, y), 0xFFFFFFFFu) << "row " << y;
    }
}

// Directories whose fields multiply past 32 bits (65535 samples of 65032 bits, tiles of
// 2^31 pixels a side) are refused, as damaged or too large, without a picture.
TEST(TiffHeaders, FieldsWhoseProductsPassAnIntAreRefused) {
    const struct {
        const char* name;
        Bytes tiff;
    } rows[] = {
        {"65535 samples of 65032 bits",
         TiffFile({{256, 4, {64}}, {257, 4, {64}}, {258, 3, {65032}}, {259, 3, {1}}, {262, 3, {1}}, {273, 4, {}},
                   {277, 3, {65535}}, {278, 4, {64}}, {279, 4, {}}},
                  {Bytes(64, 0x80)})},
        {"65535 samples of 65032 bits in planes",
         TiffFile({{256, 4, {64}}, {257, 4, {64}}, {258, 3, {65032}}, {259, 3, {5}}, {262, 3, {2}}, {273, 4, {}},
                   {277, 3, {65535}}, {278, 4, {64}}, {279, 4, {}}, {284, 3, {2}}},
                  {Bytes(64, 0x80)})},
        {"tiles of 2^31 x 2^31",
         TiffFile({{256, 4, {64}}, {257, 4, {64}}, {258, 3, {16}}, {259, 3, {1}}, {262, 3, {2}}, {277, 3, {4}},
                   {322, 4, {0x80000000u}}, {323, 4, {0x80000000u}}, {324, 4, {}}, {325, 4, {}}},
                  {Bytes(64, 0x80)})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TiffPixels pixels;
        const CodecStatus status = DecodeTiff(row.tiff, pixels);
        EXPECT_TRUE(status == CodecStatus::kBadData || status == CodecStatus::kTooLarge) << int(status);
        EXPECT_EQ(pixels.width, 0);
    }
}

}  // namespace
