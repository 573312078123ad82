// The exact cells a varied set of strokes leaves, per tool. Any change of a
// tool's laws, of the rasteriser or of the grain sampling changes a hash here;
// work that only makes painting faster must leave every one of them as it is.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <functional>
#include <vector>

#include "tests/support/PaintHarness.h"

namespace {

using paintharness::PaintHarness;

// The stroke paths and the painted rectangle in Play are written in cells of this canvas, so a
// change of size means choosing them anew and taking new hashes.
constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;

// One row of the table: Play turns the settings into strokes on a fresh harness, and the test
// compares the resulting hash with the last field. Rows are filled by position, so a new field has
// to go into each row at the same place.
struct StrokeCase {
    const char* name;
    int32_t id;
    float size;
    bool painted;      // wet paint with a ramp of amounts under the path
    float grainDepth;  // negative: the grain lifts the paint instead of catching it
    float grainScale;  // 0.5 steps one texel per cell, others a fraction of one
    // Play calls this after the tool is selected and its size, colour and sheen are set, and
    // before the grain and the paint go in. A property set here can therefore override what those
    // earlier calls left.
    std::function<void(PaintHarness&)> setUp;
    uint64_t hash;  // of the current layer after the strokes
};

// Rows without extra settings name this function because Play calls setUp unconditionally, and
// calling an empty std::function throws.
void Nothing(PaintHarness&) {}

// The rows sample the combinations instead of crossing them all: sizes are 0.05, 0.3 or 1, grain
// depths 0.5 or -0.4, grain scales 0.3, 0.5 or 0.8. Modes that switch a tool to another law, such
// as the dry oil brush or the smudging knife, get rows of their own.
std::vector<StrokeCase> Cases() {
    return {
        {"eraser small over paint", kToolEraser, 0.05f, true, 0.5f, 0.3f, Nothing, 0x3bdab4d88d2b67c4ull},
        {"eraser large over paint", kToolEraser, 1.0f, true, -0.4f, 0.8f, Nothing, 0xfc22229987264fa1ull},
        {"soft eraser over paint", kToolEraser, 0.3f, true, 0.5f, 0.5f,
         [](PaintHarness& h) { EXPECT_EQ(kSuccess, h.SetToolProperty(kEraserSoftnessProperty, 0.9f)); }, 0xae1a9f3e6887ef8eull},
        {"tube small", kToolPaintTube, 0.05f, false, 0.5f, 0.5f, Nothing, 0xd07afa27e68ea167ull},
        {"tube over paint", kToolPaintTube, 0.3f, true, -0.4f, 0.3f, Nothing, 0x73729b7e28786d0dull},
        {"tube large", kToolPaintTube, 1.0f, false, 0.5f, 0.8f, Nothing, 0x3903d89cb86fcf3dull},
        {"pencil small", kToolPencil, 0.05f, false, 0.5f, 0.3f, Nothing, 0xcc4bf853735abcccull},
        {"slanted pencil over paint", kToolPencil, 0.3f, true, -0.4f, 0.5f,
         [](PaintHarness& h) { EXPECT_EQ(kSuccess, h.SetToolProperty(kPencilSlantProperty, 0.6f)); }, 0x39140c660675c32cull},
        {"soft pencil dots large", kToolPencil, 1.0f, false, 0.5f, 0.8f,
         [](PaintHarness& h) {
             // The properties are set inside EXPECT_EQ so that a refused one is reported as such,
             // and not merely as a hash that differs for no visible reason.
             EXPECT_EQ(kSuccess, h.SetToolProperty(kPencilDotProperty, 1));
             EXPECT_EQ(kSuccess, h.SetToolProperty(kPencilSoftnessProperty, 0.8f));
         },
         0x68d22a0ae29932aeull},
        {"ink pen small", kToolInkPen, 0.05f, false, 0.5f, 0.5f, Nothing, 0x6e777c245b502269ull},
        {"ink pen small over paint", kToolInkPen, 0.05f, true, -0.4f, 0.3f, Nothing, 0xde3f29bc93703e19ull},
        {"opaque ink pen over paint", kToolInkPen, 0.3f, true, 0.5f, 0.8f,
         [](PaintHarness& h) { EXPECT_EQ(kSuccess, h.SetToolProperty(kPenOpaqueProperty, 1)); }, 0x8a7a9a8f464cfee7ull},
        {"soft low-flow ink pen large", kToolInkPen, 1.0f, true, 0.5f, 0.3f,
         [](PaintHarness& h) {
             // Softness and flow are changed together, so this hash covers how the two act on each
             // other; a difference here alone does not tell which one moved.
             EXPECT_EQ(kSuccess, h.SetToolProperty(kPenSoftnessProperty, 0.8f));
             EXPECT_EQ(kSuccess, h.SetToolProperty(kPenFlowProperty, 0.3f));
         },
         0xab762f1671656c2dull},
        {"crayon small", kToolCrayon, 0.05f, false, 0.5f, 0.3f, Nothing, 0x5fd9d84c49eb0b63ull},
        {"crayon small over paint", kToolCrayon, 0.05f, true, 0.5f, 0.5f, Nothing, 0x6adc2356fd403d78ull},
        {"soft crayon over paint", kToolCrayon, 0.3f, true, -0.4f, 0.8f,
         [](PaintHarness& h) { EXPECT_EQ(kSuccess, h.SetToolProperty(kCrayonSoftnessProperty, 0.9f)); }, 0xda406ca0b6bea977ull},
        {"crayon large", kToolCrayon, 1.0f, false, 0.5f, 0.5f, Nothing, 0x57a0d0d37ee93107ull},
        {"chalk small over paint", kToolChalk, 0.05f, true, 0.5f, 0.8f, Nothing, 0x61567faf3e2e1567ull},
        {"chalk", kToolChalk, 0.3f, false, -0.4f, 0.3f, Nothing, 0x3bd75c7737db8c9aull},
        {"chalk large over paint", kToolChalk, 1.0f, true, 0.5f, 0.5f, Nothing, 0x166a129d64bddb82ull},
        {"oil small", kToolOilBrush, 0.05f, false, 0.5f, 0.5f, Nothing, 0xcf8fd02ddf3cce12ull},
        {"oil small over paint", kToolOilBrush, 0.05f, true, 0.5f, 0.3f, Nothing, 0x5b452a2d3b039d8bull},
        {"oil over paint", kToolOilBrush, 0.3f, true, -0.4f, 0.8f, Nothing, 0x1712e80187139d5full},
        {"thinned oil over paint", kToolOilBrush, 0.3f, true, 0.5f, 0.5f,
         [](PaintHarness& h) { EXPECT_EQ(kSuccess, h.SetToolProperty(kOilThinningProperty, 0.9f)); }, 0x67187b1c4dbc5215ull},
        {"dry oil over paint", kToolOilBrush, 0.3f, true, 0.5f, 0.3f,
         [](PaintHarness& h) { EXPECT_EQ(kSuccess, h.SetToolProperty(kOilDryProperty, 1)); }, 0xbe44cac4559c05a7ull},
        {"empty oil brush over paint", kToolOilBrush, 0.3f, true, 0.5f, 0.8f,
         [](PaintHarness& h) { EXPECT_EQ(kSuccess, h.SetToolProperty(kOilLoadingProperty, 0)); }, 0x1401331734f66723ull},
        {"oil large over paint", kToolOilBrush, 1.0f, true, 0.5f, 0.5f, Nothing, 0x8090129f45896062ull},
        {"oil large", kToolOilBrush, 1.0f, false, -0.4f, 0.3f, Nothing, 0x5997b06c4069940bull},
        {"palette knife small over paint", kToolPaletteKnife, 0.05f, true, 0.5f, 0.3f, Nothing, 0x3e1e4c69d6567121ull},
        {"one-sided knife over paint", kToolPaletteKnife, 0.3f, true, -0.4f, 0.5f,
         [](PaintHarness& h) { EXPECT_EQ(kSuccess, h.SetToolProperty(kKnifeModeProperty, 1)); }, 0x8c8d8450ac234a4cull},
        {"smudge over paint", kToolPaletteKnife, 0.3f, true, 0.5f, 0.8f,
         [](PaintHarness& h) { EXPECT_EQ(kSuccess, h.SetToolProperty(kKnifeModeProperty, 2)); }, 0xb4f9b68870544a2cull},
        {"roller small", kToolPaintRoller, 0.05f, false, 0.5f, 0.5f, Nothing, 0xecdbd3e76b6c2c2aull},
        {"roller large over paint", kToolPaintRoller, 1.0f, true, -0.4f, 0.3f, Nothing, 0x5165e8ce65dd3afbull},
        {"airbrush over paint", kToolAirbrush, 0.3f, true, 0.5f, 0.5f, Nothing, 0x7b0072a7ab97101bull},
        {"glitter gun", kToolGlitter, 0.3f, false, 0.5f, 0.8f, Nothing, 0x7ffaeb44dd19b5b3ull},
    };
}

// Paint with a ramp of amounts, wetness and colours across the path.
CPaintCell Painted(int32_t x, int32_t y) {
    // The red and green ramps wrap: at x = 52, 260 & 255 gives 4. The amount does not, since even
    // x = 159 gives 9940, far below the 16-bit limit. Paint is wet left of x = 80 and dry from
    // there on, so a path across the middle meets both states.
    return CPaintCell{
        0xFF000000u | static_cast<uint32_t>((x * 5) & 255) << 16 | static_cast<uint32_t>((y * 7) & 255) << 8 | 0xA0u,
        static_cast<uint16_t>(400 + 60 * x), static_cast<uint16_t>(x < 80 ? 40000 : 0), static_cast<uint8_t>(y), 40};
}

// Builds a new harness per case, so no cells, grain or tool settings carry over from the row
// before. The checks on the way do not stop the run; after a failed one the hash is still computed
// and will probably differ too.
uint64_t Play(const StrokeCase& c) {
    PaintHarness h(kWidth, kHeight, 2);
    EXPECT_EQ(h.result, kSuccess);
    // The tool comes first because the size and property calls below do not say which tool they
    // mean.
    EXPECT_TRUE(h.SelectTool(c.id));
    h.SetToolSize(c.size);
    h.SetColour(0xFFC03020);
    h.SetSheen(0.4f);
    c.setUp(h);
    // A grain whose size is no power of two, so its wrap shows.
    h.SetGrain(13, 11, [](int32_t x, int32_t y) { return static_cast<uint8_t>((x * 53 + y * 97 + x * y * 11) & 255); });
    CLayer* layer = h.Layer(h.CurrentIndex());
    layer->SetGrainDepth(c.grainDepth);
    layer->SetGrainScale(c.grainScale);
    // The paint has to lie there before the first stroke, or the cases named "over paint" would
    // run on bare cells. The rectangle spans y 20 to 100 while the last stroke runs from y = 15 to
    // y = 105, so that stroke also crosses the border between bare and painted cells.
    if (c.painted) h.Fill(1, zCRect(5, 20, 155, 100), Painted);
    // A wave with a pressure ramp, a quick tap and a sharp turn.
    EXPECT_EQ(h.Stroke(paintharness::Wave(15, 145, 60, 30, 1.5f, 70, 0.1f, 1.0f)), kSuccess);
    // Start and end lie one cell apart at a steady 0.7 pressure, which gives the tool a stroke
    // with almost no length.
    EXPECT_EQ(h.Stroke(paintharness::Line(30, 100, 31, 100, 2, 0.7f, 0.7f)), kSuccess);
    std::vector<CStrokeSample> turn = paintharness::Line(100, 15, 140, 45, 12, 0.9f, 0.4f);
    const std::vector<CStrokeSample> back = paintharness::Line(140, 45, 95, 105, 12, 0.4f, 0.8f);
    // The way back begins with the corner (140, 45), where the first leg ended. Its first sample
    // is skipped so that the corner does not appear twice; the pressure is 0.4 on both sides, so
    // it runs on without a jump.
    turn.insert(turn.end(), back.begin() + 1, back.end());
    EXPECT_EQ(h.Stroke(turn), kSuccess);
    // The strokes share one layer, so the hash depends on their order as well: a later stroke
    // works on cells an earlier one has already changed.
    return h.MapHash();
}

TEST(StrokeCells, EveryToolLeavesItsKnownCells) {
    // EXPECT is used here and not ASSERT, so one run lists each case whose cells changed. Which
    // rows fail together hints at the cause: one tool's rows point to its law, rows of many tools
    // to the rasteriser or the grain.
    for (const StrokeCase& c : Cases()) {
        const uint64_t hash = Play(c);
        // The message prints the new hash in hexadecimal, ready to be copied into the table when
        // the change of cells was intended.
        EXPECT_EQ(hash, c.hash) << c.name << ": 0x" << std::hex << hash;
    }
}

}  // namespace
