// The image stencil's drawing: the display image (quick while dragging, full when let
// go) and the paint coverage stay exactly as drawn, and a stencil dragged step by step
// ends with the same pixels and masks as one placed at once where the drag ended.

#include <gtest/gtest.h>

#include <functional>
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

namespace {

uint8_t FrisketDrawingLarge(int32_t x, int32_t y) {
    const int32_t dx = x - 65;
    const int32_t dy = y - 50;
    return dx * dx + 2 * dy * dy < 1600 ? 255 : static_cast<uint8_t>((x * 5 + y * 11) & 127);
}

// The stencil's coverage over the whole canvas, sampled in strips too small to be kept:
// what it covers now, whatever was kept before.
std::vector<uint8_t> CoverageFromScratch(StencilStage& stage, CFrisketWidget* s) {
    CImage8 drawn(stage.canvas.width, stage.canvas.height);
    for (int32_t top = 0; top < stage.canvas.height; top += 8)
        EXPECT_EQ(s->DrawPaintCoverage(&drawn, zCRect(0, top, stage.canvas.width, top + 8)), kSuccess);
    return Bytes(&drawn);
}

// Moves the stencil as a drag does, step by step, with both masks kept up to date.
void DragBy(StencilStage& stage, CFrisketWidget* s, float zoom, const zCFPoint* steps, size_t count) {
    (void)s->SetDragging(1, 0);
    for (size_t i = 0; i < count; ++i) {
        const zCRect oldCanvas = s->GetCanvasBounds();
        const zCRect oldWidget = s->bounds;
        (void)s->SetCentre(zCFPoint(s->centre.x + steps[i].x / zoom, s->centre.y + steps[i].y / zoom), 0);
        ASSERT_EQ(s->Rebuild(0), kSuccess);
        ASSERT_EQ(stage.manager.UpdateMasks(s, oldCanvas, oldWidget), kSuccess);
    }
}

// Steps in view pixels, forth and back. A move by a fraction of a view pixel shifts the
// drawing by whole pixels without redrawing it, so a drag's end may differ from a fresh
// drawing by that fraction: these steps are whole.
const zCFPoint kDragSteps[] = {{3, 2}, {3, 2}, {-4, 6}, {1, -2}, {-3, -2}, {2, 2}, {6, -4}, {5, 3}};

}  // namespace

// A stencil dragged step by step shows and covers exactly what one placed at once where
// the drag ended does, while dragged and once let go: at zoom 1 clipped by the view's
// margin (redrawn at every step), at zoom 0.5 whole (its paint coverage kept).
TEST(FrisketDrawingDrag, EndsAsDrawnFromScratch) {
    struct Case {
        float zoom;
        float scale;
    };
    for (const Case c : {Case{1.0f, 7.0f}, Case{0.5f, 2.5f}}) {
        StencilStage dragged(stencilstage::Resources::kSystem, 640, 480);
        StencilStage placed(stencilstage::Resources::kSystem, 640, 480);
        for (StencilStage* stage : {&dragged, &placed}) {
            stage->SetView(c.zoom, 0.0f, zCPoint(-120, -90));
            stage->Reposition();
        }
        CFrisketWidget* s = dragged.Install(MakeShape(130, 100, FrisketDrawingLarge), 1, c.scale, 0.0f, zCFPoint(-10, 5));
        ASSERT_NE(s, nullptr);
        DragBy(dragged, s, c.zoom, kDragSteps, std::size(kDragSteps));
        if (c.zoom != 1.0f) {
            ASSERT_NE(s->coverage, nullptr) << "the drag kept no coverage";
        }
        CFrisketWidget* t = placed.Install(MakeShape(130, 100, FrisketDrawingLarge), 1, c.scale, 0.0f, s->centre);
        ASSERT_NE(t, nullptr);
        // A step that neither resizes nor clips shifts the last drawing, quick or not.
        (void)t->SetDragging(static_cast<int32_t>(s->drawnDragging), 0);
        t->dirty = 1;
        ASSERT_EQ(t->Rebuild(0), kSuccess);
        for (const char* when : {"dragged", "let go"}) {
            EXPECT_EQ(s->bounds, t->bounds) << c.zoom << " " << when;
            EXPECT_EQ(DisplayPixels(s), DisplayPixels(t)) << c.zoom << " " << when;
            EXPECT_EQ(Bytes(dragged.canvas.stencilMask), Bytes(placed.canvas.stencilMask)) << c.zoom << " " << when;
            // At zoom 1 the paint mask is the display image's alpha, clipped with it.
            if (c.zoom != 1.0f) {
                EXPECT_EQ(Bytes(dragged.canvas.stencilMask), CoverageFromScratch(dragged, s)) << c.zoom << " " << when;
            }
            EXPECT_EQ(Bytes(&dragged.guide), Bytes(&placed.guide)) << c.zoom << " " << when;
            (void)s->SetDragging(0, 0);
            (void)t->SetDragging(0, 0);
            ASSERT_EQ(dragged.manager.UpdateStencilCoverage(s), kSuccess);
            ASSERT_EQ(placed.manager.UpdateStencilCoverage(t), kSuccess);
        }
        EXPECT_EQ(s->drawnDragging, 0u);
    }
}

// The coverage kept by a drag is not reused once the stencil's look changes: the paint
// mask then holds the new coverage. (At zoom 1 the paint mask follows the display image.)
TEST(FrisketDrawingDrag, KeptCoverageGoesWithWhatItWasDrawnFrom) {
    struct Change {
        const char* name;
        std::function<void(CFrisketWidget*)> apply;
    };
    const Change changes[] = {
        {"inverted", [](CFrisketWidget* s) { (void)s->SetInverted(1, 1); }},
        {"turned", [](CFrisketWidget* s) { (void)s->SetRotation(0.1f, 0, 1); }},
        {"scaled", [](CFrisketWidget* s) { (void)s->SetScale(2.0f, 0, 1); }},
        {"flipped", [](CFrisketWidget* s) { (void)s->SetFlippedVertically(1, 1); }},
        {"moved by a fraction", [](CFrisketWidget* s) { (void)s->SetCentre(zCFPoint(s->centre.x + 0.5f, s->centre.y), 1); }},
        {"new shape", [](CFrisketWidget* s) {
             ASSERT_EQ(s->SetShape(MakeShape(130, 100, [](int32_t x, int32_t y) -> uint8_t {
                           return static_cast<uint8_t>(255 - FrisketDrawingLarge(x, y));
                       })),
                       kSuccess);
             s->dirty = 1;
             (void)s->Rebuild(1);
         }},
    };
    for (const float zoom : {0.5f, 0.75f}) {
        for (const Change& change : changes) {
            StencilStage stage(stencilstage::Resources::kSystem, 640, 480);
            stage.SetView(zoom, 0.0f, zCPoint(-120, -90));
            stage.Reposition();
            CFrisketWidget* s = stage.Install(MakeShape(130, 100, FrisketDrawingLarge), 1, 2.5f, 0.0f, zCFPoint(-10, 5));
            ASSERT_NE(s, nullptr);
            DragBy(stage, s, zoom, kDragSteps, 3);
            (void)s->SetDragging(0, 0);
            const zCRect oldCanvas = s->GetCanvasBounds();
            const zCRect oldWidget = s->bounds;
            change.apply(s);
            ASSERT_EQ(stage.manager.UpdateMasks(s, oldCanvas, oldWidget), kSuccess);
            // A full rebuild over the canvas, which goes through the kept coverage.
            EXPECT_EQ(stage.RebuiltPaintMask(), CoverageFromScratch(stage, s)) << zoom << " " << change.name;
            EXPECT_EQ(Bytes(stage.canvas.stencilMask), CoverageFromScratch(stage, s)) << zoom << " " << change.name;
        }
    }
}
