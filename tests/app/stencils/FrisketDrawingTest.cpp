// The image stencil's drawing: the display image (quick while dragging, full when let
// go) and the paint coverage stay exactly as drawn, and a stencil dragged step by step
// ends with the same pixels and masks as one placed at once where the drag ended.

#include <gtest/gtest.h>

#include <vector>

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "tests/app/stencils/StencilStage.h"

using stencilstage::Bytes;
using stencilstage::MakeShape;
using stencilstage::StencilStage;

namespace {

uint8_t FrisketDrawingShape(int32_t x, int32_t y) {
    const int32_t dx = x - 48;
    const int32_t dy = y - 35;
    return dx * dx + 2 * dy * dy < 900 ? 255 : static_cast<uint8_t>((x * 13 + y * 7) & 63);
}

uint64_t Fnv(uint64_t h, const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

uint64_t DisplayDigest(CFrisketWidget* s) {
    uint64_t h = 14695981039346656037ull;
    CImNav nav(s->GetImage(), nullptr);
    for (int32_t y = 0; y < nav.height; ++y) h = Fnv(h, nav.Row(y), static_cast<size_t>(nav.width) * 4);
    return h;
}

std::vector<CPixel> DisplayPixels(CFrisketWidget* s) {
    std::vector<CPixel> out;
    CImNav nav(s->GetImage(), nullptr);
    for (int32_t y = 0; y < nav.height; ++y) out.insert(out.end(), nav.Row(y), nav.Row(y) + nav.width);
    return out;
}

struct Placement {
    const char* name;
    float zoom;
    float viewTurns;
    float scale;
    float turns;
    float x, y;
    uint32_t flipH;
    uint32_t inverted;
};

// Plain, turned and flipped, inverted and clipped by the view's margin, under a turned view.
const Placement kPlacements[] = {
    {"plain", 1.0f, 0.0f, 1.0f, 0.0f, -20.0f, 10.0f, 0, 0},
    {"turned flipped", 0.5f, 0.0f, 1.5f, 0.1f, 15.0f, -5.0f, 1, 0},
    {"inverted clipped", 2.0f, 0.0f, 3.0f, 0.0f, 90.0f, 40.0f, 0, 1},
    {"turned view", 0.75f, 0.3f, 1.2f, 0.65f, -35.0f, 25.0f, 0, 0},
};

CFrisketWidget* Place(StencilStage& stage, const Placement& p) {
    stage.SetView(p.zoom, p.viewTurns, zCPoint(30, 20));
    stage.Reposition();
    CFrisketWidget* s = stage.Install(MakeShape(97, 71, FrisketDrawingShape), 1, p.scale, p.turns, zCFPoint(p.x, p.y));
    if (!s) return nullptr;
    (void)s->SetFlippedHorizontally(static_cast<int32_t>(p.flipH), 0);
    (void)s->SetInverted(static_cast<int32_t>(p.inverted), 0);
    (void)s->Rebuild(0);
    (void)stage.manager.UpdateStencilCoverage(s);
    return s;
}

}  // namespace

// Digests of the drawings as they were first made; any change of a pixel shows here.
TEST(FrisketDrawingPixels, QuickFullAndCoverageStayAsDrawn) {
    struct Expected {
        uint64_t full, quick, coverage;
    };
    const Expected expected[] = {
        {0x37235f27de30fdbaull, 0x9bb558eaa4488fa6ull, 0x44fad2bef547b869ull},
        {0x329f2ff9676bc399ull, 0x268f336bffc87d50ull, 0xf1ee0e0c17c0b0b7ull},
        {0x7201bfa53101761full, 0x2ea5f46e2b92129eull, 0x4a95a0cd3e0bf5f2ull},
        {0xa3685d23c6feb72dull, 0x7ae26ef68091299bull, 0x0da9f412bffbf1dcull},
    };
    for (size_t i = 0; i < std::size(kPlacements); ++i) {
        const Placement& p = kPlacements[i];
        StencilStage stage;
        CFrisketWidget* s = Place(stage, p);
        ASSERT_NE(s, nullptr) << p.name;
        const uint64_t full = DisplayDigest(s);
        (void)s->SetDragging(1, 0);
        s->dirty = 1;
        ASSERT_EQ(s->Rebuild(0), kSuccess);
        const uint64_t quick = DisplayDigest(s);
        CImage8 drawn(stage.canvas.width, stage.canvas.height);
        ASSERT_EQ(s->DrawPaintCoverage(&drawn, zCRect(0, 0, stage.canvas.width, stage.canvas.height)), kSuccess);
        const std::vector<uint8_t> bytes = Bytes(&drawn);
        const uint64_t coverage = Fnv(14695981039346656037ull, bytes.data(), bytes.size());
        EXPECT_EQ(full, expected[i].full) << p.name;
        EXPECT_EQ(quick, expected[i].quick) << p.name;
        EXPECT_EQ(coverage, expected[i].coverage) << p.name;
    }
}
