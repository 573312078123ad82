/*
 * Renders small paintings into a canvas's display image and checks the pixels that come out. One
 * fixture holds the canvas, the renderer and the fake services, and its helpers build layers,
 * write cells and read the display back; a derived fixture adds previews of a moved, turned or
 * mirrored layer. What must show comes from compositing the layers without the renderer, from a
 * second render that has to agree, or from values worked out by hand. A case opens a document,
 * inserts and adjusts layers, brings the group states up to date where groups or effective values
 * matter, paints, and then renders. The last group of tests mostly works without the fixture and
 * covers installing, replacing and switching the renderer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/paint/canvas/CCanvas.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/layer/LayerBlend.h"
#include "app/paint/map/CPaintCellNav.h"
#include "app/paint/render/CKV3Renderer.h"
#include "app/paint/shading/ReliefShading.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/pixel/PixelHelpers.h"
#include "tests/app/paint/PaintCellFixtures.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/InstalledRenderer.h"
#include "tests/support/RecordingTarget.h"

namespace {

// A painting of w x h whose layers the cases build; renders go through the renderer
// into the canvas's display image.
class RendererTest : public ::testing::Test {
protected:
    // Called once per table case on the same canvas, so each case starts from a fresh document
    // whose layer 0 still has its paper. Lighting is turned off here; a test that wants relief or
    // lights has to turn it on after this call.
    void Open(int32_t w, int32_t h) {
        ASSERT_EQ(canvas.Init(), kSuccess);
        CProjectInfo info(w, h, zCString(u"p"), zCString(u""), 0);
        ASSERT_EQ(canvas.SetupDocument(info), kSuccess);
        renderer.lighting = 0;
    }
    CLayerManager& Manager() { return canvas.layerManager; }
    // Null when the layer at the index is not a CLayer, as with group markers. The overload below
    // takes a uint32_t salt, so the suffix decides which one runs: Paint(0) fetches layer 0, while
    // Paint(7u) fills the whole painting.
    CLayer* Paint(int32_t index) { return dynamic_cast<CLayer*>(Manager().GetLayer(index)); }
    // Inserts a layer of the kind at the index; paint layers start without paper.
    void Insert(int32_t index, int32_t kind) {
        // A failed ASSERT returns from this helper alone, not from the test that called it. The
        // paper is set to zero so that a new layer does not cover what lies under it before it is
        // painted.
        ASSERT_EQ(Manager().InsertLayer(index, kind), kSuccess);
        if (kind == kLayerKindPaint) Paint(index)->SetPaperAmount(0.0f);
    }
    // Writes the whole cell, so whatever the caller leaves out becomes zero rather than keeping
    // its earlier value. Coordinates are those of the layer's own cells.
    static void Put(CLayer* layer, int32_t x, int32_t y, CPixel colour, uint16_t amount = 0, uint8_t gloss = 0,
                    uint8_t sheen = 0) {
        CPaintCellNav nav(layer->GetCells());
        nav.MoveTo(x, y);
        const CPaintCell cell{colour, amount, 0, gloss, sheen};
        nav.WriteCell(&cell);
    }
    // Fills every layer with a pattern of its own so each pixel mixes differently.
    void Paint(uint32_t salt) {
        // Runs over the canvas's size, not the layer's. The layer index enters the hash, so two
        // layers differ at the same pixel, and the salt gives each test its own picture that stays
        // the same from run to run.
        for (int32_t i = 0; i < Manager().CountAll(); ++i) {
            CLayer* layer = Paint(i);
            if (!layer || layer->GetKind() != kLayerKindPaint) continue;
            for (int32_t y = 0; y < canvas.height; ++y)
                for (int32_t x = 0; x < canvas.width; ++x) {
                    // Unsigned arithmetic wraps modulo 2^32, so the product is well defined and
                    // its upper bits change strongly from one cell to the next.
                    const uint32_t v = (static_cast<uint32_t>(x * 37 + y * 91 + i * 53) + salt) * 2654435761u;
                    // The top three bits are zero for about one value in eight.
                    if ((v >> 29) == 0) continue;  // some cells stay empty
                    // Alpha is taken from bits 8 to 15, the same bits that form the middle colour
                    // byte, so the cells range over partly transparent values instead of being all
                    // opaque.
                    const CPixel c = (((v >> 8) & 0xFF) << 24) | (v & 0x00FFFFFF);
                    Put(layer, x, y, c, static_cast<uint16_t>(v >> 16), static_cast<uint8_t>(v >> 3),
                        static_cast<uint8_t>(v >> 11));
                }
        }
    }
    // The stack composited row by row with the layers' own blend rules.
    std::vector<CPixel> Expected() {
        // Starts from fully transparent pixels, without a checkerboard, which is why the result is
        // compared with renders of index -2.
        std::vector<CPixel> out(static_cast<size_t>(canvas.width * canvas.height), 0);
        zCArray<CLayerBase*>& layers = Manager().layers;
        for (int32_t y = 0; y < canvas.height; ++y) {
            CPixel* row = &out[static_cast<size_t>(y * canvas.width)];
            // Declared inside the row loop, so nothing a group may leave in it can reach the next
            // row.
            float multiplier = 1.0f;
            for (int32_t i = 0; i < layers.size; ++i) {
                CLayerBase* layer = layers.data[i];
                // Uses the effective values, which take a layer's groups into account, and not the
                // layer's own settings. They have to be up to date before this is called.
                if (!layer->GetEffectiveVisibility() || layer->GetEffectiveOpacity() == 0.0f) continue;
                // The kind check is what makes the static_cast below valid. Group markers go
                // through the other call, which also gets the whole layer list.
                if (layer->GetKind() == kLayerKindPaint)
                    static_cast<CLayer*>(layer)->CompositeRow(i, y, row, multiplier, canvas.width);
                else
                    layer->CompositeGroupRow(layers, i, y, row, multiplier);
            }
        }
        return out;
    }
    // A copy of the display, row after row, so a test can keep it while the next render overwrites
    // the image.
    std::vector<CPixel> Shown() {
        std::vector<CPixel> out;
        CImNav nav(canvas.displayImage, nullptr);
        for (int32_t y = 0; y < nav.height; ++y)
            for (int32_t x = 0; x < nav.width; ++x) out.push_back(nav.Row(y)[x]);
        return out;
    }
    CPixel ShownAt(int32_t x, int32_t y) {
        CImNav nav(canvas.displayImage, nullptr);
        return nav.Row(y)[x];
    }
    // The 1 asks for the whole picture; tests of the dirty area pass 0 instead. Index -2 shows all
    // layers on transparency, -1 puts the checkerboard under them, and an index from 0 up shows
    // that layer by itself.
    zResult RenderAll(int32_t layerIndex = -2, int32_t withBelow = 0) {
        return renderer.Render(canvas.displayImage, &canvas, 1, layerIndex, nullptr, withBelow);
    }

    FakeAppServices app;
    RecordingTarget backbone;
    // Members are destroyed in reverse order: the renderer and the canvas go first, then this
    // scope, then the target it points to. Moving the scope above the target, or below the canvas,
    // would break that nesting.
    zCServiceScope<zCCmdTarget> backboneScope{gBackbone, &backbone};
    CCanvas canvas;
    CKV3Renderer renderer;
};

// Returns an empty string when the pictures agree, so a failing EXPECT_EQ against "" prints the
// place and both colours. With width 9, index 20 is reported as (2, 2). Pictures of different
// length are compared over their common part first.
std::string Diff(const std::vector<CPixel>& want, const std::vector<CPixel>& got, int32_t width) {
    for (size_t i = 0; i < want.size() && i < got.size(); ++i)
        if (want[i] != got[i]) {
            // The longest text takes 74 characters and the terminator, so it fits. The return
            // value is a std::string built from this buffer before the buffer goes away.
            char text[96];
            std::snprintf(text, sizeof text, "first difference at (%d, %d): want %08X got %08X",
                          static_cast<int>(i % static_cast<size_t>(width)), static_cast<int>(i / static_cast<size_t>(width)),
                          want[i], got[i]);
            return text;
        }
    return want.size() == got.size() ? "" : "sizes differ";
}

TEST_F(RendererTest, FullRenderMatchesTheBlendRulesCellByCell) {
    struct Case {
        const char* name;
        std::vector<int32_t> kinds;  // inserted above the document's layer, bottom first
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*adjust)(CLayerManager& m);
    };
    const Case cases[] = {
        {"multiply at half opacity", {0},
         [](CLayerManager& m) {
             m.GetLayer(1)->SetBlendMode(kLayerBlendMultiply);
             m.GetLayer(1)->SetOpacity(0.5f);
         }},
        {"hidden middle layer", {0, 0},
         [](CLayerManager& m) {
             m.GetLayer(1)->SetVisible(0);
             m.GetLayer(2)->SetBlendMode(kLayerBlendScreen);
         }},
        {"dissolve", {0}, [](CLayerManager& m) { m.GetLayer(1)->SetBlendMode(kLayerBlendDissolve); }},
        {"pass-through group", {kLayerKindGroupEnd, 0, 0, kLayerKindGroupOpen},
         [](CLayerManager& m) {
             // The group's end marker is inserted first and so lies below its members: end 1,
             // paint 2 and 3, opening marker 4. Mode and opacity of the group are set on the
             // opening marker.
             m.GetLayer(4)->SetBlendMode(kLayerBlendPassThrough);
             m.GetLayer(4)->SetOpacity(0.5f);
             m.GetLayer(3)->SetBlendMode(kLayerBlendOverlay);
         }},
        {"group with its own mode", {kLayerKindGroupEnd, 0, 0, kLayerKindGroupOpen},
         [](CLayerManager& m) {
             m.GetLayer(4)->SetBlendMode(kLayerBlendDifference);
             m.GetLayer(4)->SetOpacity(0.75f);
         }},
        {"hidden group", {kLayerKindGroupEnd, 0, kLayerKindGroupOpen},
         [](CLayerManager& m) { m.GetLayer(3)->SetVisible(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(9, 7);
        for (size_t k = 0; k < c.kinds.size(); ++k) Insert(static_cast<int32_t>(k) + 1, c.kinds[k]);
        c.adjust(Manager());
        // Has to follow the adjustments, since both the renderer's picture and Expected depend on
        // the effective visibility and opacity of the layers.
        Manager().UpdateGroupStates();
        Paint(7u);
        ASSERT_EQ(RenderAll(), kSuccess);
        const std::vector<CPixel> want = Expected();
        // Two empty pictures would also match. Of the 63 pixels, more than 20 must hold something,
        // or the comparison below proves little.
        EXPECT_GT(std::count_if(want.begin(), want.end(), [](CPixel p) { return (p >> 24) != 0; }), 20);
        EXPECT_EQ(Diff(want, Shown(), canvas.width), "");
    }
}

// Lit, the ring of cells around the spans is redrawn too: their normals read the cells
// that changed, as a change at the area's corner shows.
TEST_F(RendererTest, DirtyRenderRedrawsTheSpansLitWithTheirRingAndMatchesAFullRender) {
    Open(12, 10);
    ASSERT_EQ(renderer.SetDefaultLighting(), kSuccess);
    Insert(1, 0);
    Manager().GetLayer(1)->SetBlendMode(kLayerBlendHardLight);
    Paint(0)->SetPaperAmount(0.6f);
    Manager().UpdateGroupStates();
    Paint(3u);
    // Besides switching the lighting, lit serves as the width of the ring further down: 0 cells
    // unlit, 1 cell lit.
    for (int32_t lit = 0; lit <= 1; ++lit) {
        SCOPED_TRACE(lit ? "lit" : "unlit");
        renderer.lighting = lit;
        // Puts these two cells back to their starting paint, because the pass before left them
        // changed.
        Put(Paint(1), 5, 4, 0xFF405060, 30000, 100, 64);
        Put(Paint(1), 7, 6, 0xFF604020, 2000, 0, 0);
        ASSERT_EQ(RenderAll(), kSuccess);
        const std::vector<CPixel> before = Shown();
        // The paint changes inside the dirty area; a full render says what must show.
        Put(Paint(1), 5, 4, 0xFF102030, 60000, 200, 250);
        Put(Paint(0), 6, 5, 0x80FF0000, 1000, 10, 20);
        // Colour, gloss and sheen stay the same and just the amount rises from 2000 to 65000, so
        // what changes next to this cell comes from the relief.
        Put(Paint(1), 7, 6, 0xFF604020, 65000, 0, 0);
        ASSERT_EQ(RenderAll(), kSuccess);
        const std::vector<CPixel> whole = Shown();
        // Pixel (8, 6), index 80, is the right neighbour of the changed cell (7, 6) and lies
        // outside the dirty area. Its own cell is the same in both renders, so a new colour there
        // has to come from the shading.
        const size_t besideCorner = static_cast<size_t>(6 * canvas.width + 8);
        if (lit) {
            EXPECT_NE(whole[besideCorner], before[besideCorner]) << "the ring's shading changed";
        }
        // A marker colour: a pixel that still has it after the render was not redrawn.
        CImNav(canvas.displayImage, nullptr).Fill(0x12345678u);
        // Cleared first so that the area set next is the whole region. Its bounds are inclusive:
        // columns 4 to 7 and rows 3 to 6, 16 cells.
        canvas.ClearDirtyRegion();
        canvas.WidenDirtyArea(4, 3, 7, 6);
        ASSERT_EQ(renderer.Render(canvas.displayImage, &canvas, 0, -2, nullptr, 0), kSuccess);
        const std::vector<CPixel> dirty = Shown();
        for (int32_t y = 0; y < canvas.height; ++y)
            for (int32_t x = 0; x < canvas.width; ++x) {
                const size_t i = static_cast<size_t>(y * canvas.width + x);
                // Unlit this covers the 4 x 4 area itself; lit it grows by one on each side to
                // columns 3 to 8 and rows 2 to 7, 36 pixels. Outside it the marker must survive,
                // so redrawing too much fails as well as redrawing too little.
                const bool inside = x >= 4 - lit && x <= 7 + lit && y >= 3 - lit && y <= 6 + lit;
                EXPECT_EQ(dirty[i], inside ? whole[i] : 0x12345678u) << x << "," << y;
            }
    }
}

// A tile appears where the first paint lands and brings 128 x 128 empty cells with it.
// Those show the paper exactly as the missing tile did: a dirty render of the painted
// cell leaves what a full render shows, over the paper's grain and sheen too.
TEST_F(RendererTest, EmptyCellsOfANewTileShowThePaperAsNoTileDid) {
    struct Case {
        const char* name;
        float amount, gloss, sheen, opacity;
    };
    const Case cases[] = {
        {"the default paper", 1.0f, 0.2f, 0.0f, 1.0f},
        {"a sparkling paper", 1.0f, 1.0f, 1.0f, 1.0f},
        {"some paper, half seen", 0.6f, 0.5f, 0.7f, 0.7f},
    };
    // A light map brightening toward its centre, as the application's does.
    CImage8 map(16, 16);
    CImNav8 mapNav(&map, nullptr);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            mapNav.Row(y)[x] = static_cast<uint8_t>(255 - 8 * (std::abs(2 * x - 15) + std::abs(2 * y - 15)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(40, 24);
        ASSERT_EQ(renderer.SetDefaultLighting(), kSuccess);
        ASSERT_EQ(renderer.SetLightMap(&map, 0), kSuccess);
        renderer.lighting = 1;
        CLayer* layer = Paint(0);
        layer->SetPaperAmount(c.amount);
        layer->SetPaperGloss(c.gloss);
        layer->SetPaperSheen(c.sheen);
        layer->SetOpacity(c.opacity);
        Manager().UpdateGroupStates();
        // Drawn before the layer has any paint. Outside the small area redrawn later, these are
        // the pixels that stay in the display and stand for paper without a tile.
        ASSERT_EQ(RenderAll(-1), kSuccess);
        Put(layer, 20, 12, 0xFF304080, 4000, 120, 60);
        canvas.ClearDirtyRegion();
        // Just the painted cell is marked, although the whole 40 x 24 painting is smaller than one
        // tile, so most cells that became empty cells of the tile are not redrawn here.
        canvas.WidenDirtyArea(20, 12, 20, 12);
        ASSERT_EQ(renderer.Render(canvas.displayImage, &canvas, 0, -1, nullptr, 0), kSuccess);
        const std::vector<CPixel> painted = Shown();
        ASSERT_EQ(RenderAll(-1), kSuccess);
        // The display now comes from a full render with the tile in place, while the copy still
        // has pixels from before it existed. Any difference in how empty cells and missing tiles
        // are shaded appears as a seam between the two.
        EXPECT_EQ(Diff(Shown(), painted, canvas.width), "");
    }
    // The map is a local of this test and the renderer belongs to the fixture, which lives longer.
    // Without this the renderer would be left pointing at a map that is gone.
    ASSERT_EQ(renderer.SetLightMap(nullptr, 0), kSuccess);
}

TEST_F(RendererTest, CheckerboardShowsUnderTransparentPixelsOnlyWithIndexMinusOne) {
    Open(20, 20);
    CLayer* layer = Paint(0);
    layer->SetPaperAmount(0.0f);
    Put(layer, 0, 0, 0xFF123456);
    Put(layer, 9, 9, 0x80FF0000);
    ASSERT_EQ(RenderAll(-1), kSuccess);
    // Cells of 8 anchored at the centre (10, 10): bit 3 of (10 + y) ^ (10 + x).
    CPixel half = CKV3Renderer::kCheckerDark;  // (19 ^ 19) & 8 == 0
    // The expected colour is mixed with the pixel helper itself, so the test follows its rounding
    // instead of repeating it.
    BlendPixelLerpAlpha(half, 0x80, 0x80FF0000);
    struct Case {
        int32_t x, y;
        CPixel want;
    };
    const Case cases[] = {
        {0, 0, 0xFF123456},                    // opaque: stays
        {9, 9, half},                          // half transparent: over the checker
        {1, 0, CKV3Renderer::kCheckerDark},    // (10 ^ 11) & 8 == 0
        {6, 1, CKV3Renderer::kCheckerLight},   // (11 ^ 16) & 8 == 8
        {19, 0, CKV3Renderer::kCheckerDark},   // (10 ^ 29) & 8 == 0
        {2, 6, CKV3Renderer::kCheckerLight},   // (16 ^ 12) & 8 == 8
        {19, 19, CKV3Renderer::kCheckerDark},  // (29 ^ 29) & 8 == 0
    };
    for (const Case& c : cases) EXPECT_EQ(ShownAt(c.x, c.y), c.want) << c.x << "," << c.y;
    // The same painting without the checkerboard: an empty pixel stays 0 and the half transparent
    // one keeps its alpha of 0x80.
    ASSERT_EQ(RenderAll(-2), kSuccess);
    EXPECT_EQ(ShownAt(1, 0), 0u);
    EXPECT_EQ(ShownAt(9, 9), 0x80FF0000u);
}

TEST_F(RendererTest, SingleLayerModeCopiesTheLayerAndBringsItOutOfItsGroups) {
    struct Case {
        const char* name;
        int32_t groupMode;
        int32_t withBelow;
        // Out of 256: 256 leaves alpha as it is, and 128 is the group's opacity of 0.5, which
        // counts just in the cases that ask for the layers below.
        int32_t op;  // the alpha scale the shown cells carry
    };
    const Case cases[] = {
        {"own-mode group, alone", kLayerBlendDifference, 0, 256},
        {"own-mode group, with layers below", kLayerBlendDifference, 1, 128},
        {"pass-through group, alone", kLayerBlendPassThrough, 0, 256},
        {"pass-through group, with layers below", kLayerBlendPassThrough, 1, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(6, 4);  // layer 0 keeps its opaque paper: it must never show
        Insert(1, kLayerKindGroupEnd);
        Insert(2, kLayerKindPaint);
        Insert(3, kLayerKindGroupOpen);
        Manager().GetLayer(3)->SetBlendMode(c.groupMode);
        Manager().GetLayer(3)->SetOpacity(0.5f);
        Manager().GetLayer(2)->SetVisible(0);  // single-layer mode shows it anyway
        // Must have no influence, since the expected colours are the layer's own cells with at
        // most their alpha scaled.
        Manager().GetLayer(2)->SetBlendMode(kLayerBlendMultiply);
        Manager().UpdateGroupStates();
        Put(Paint(2), 1, 1, 0xFF336699);
        Put(Paint(2), 2, 1, 0x40FF8000);
        ASSERT_EQ(RenderAll(2, c.withBelow), kSuccess);
        EXPECT_EQ(ShownAt(1, 1), ScalePixelAlpha(0xFF336699, c.op));
        EXPECT_EQ(ShownAt(2, 1), ScalePixelAlpha(0x40FF8000, c.op));
        // Layer 2 is empty here, so a 0 shows that neither the opaque paper of layer 0 nor a
        // checkerboard came through.
        EXPECT_EQ(ShownAt(0, 0), 0u);
        EXPECT_EQ(ShownAt(5, 3), 0u);
    }
}

TEST_F(RendererTest, PartlyProtectedCellsOfTheCurrentLayerMixInTheScratchCell) {
    Open(4, 2);
    Paint(0)->SetPaperAmount(0.0f);
    Insert(1, kLayerKindPaint);
    Manager().UpdateGroupStates();
    canvas.stencilMaskPresent = 1;
    CImNav8 mask(canvas.stencilMask, nullptr);
    // Both ends of the range, its middle, and the smallest value that still mixes.
    const uint8_t values[] = {0, 255, 128, 1};
    for (int32_t x = 0; x < 4; ++x) {
        mask.Row(0)[x] = values[x];
        Put(Paint(1), x, 0, 0xFF2040C0);
        Put(Manager().scratchLayer, x, 0, 0x80E0A000);
    }
    struct Case {
        int32_t current;
        bool mixed;
    };
    // The scratch cells are the same in both passes. With layer 0 current they must have no effect
    // on layer 1, even where the stencil is partial.
    for (const Case c : {Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(c.current);
        Manager().currentIndex = c.current;
        ASSERT_EQ(RenderAll(), kSuccess);
        for (int32_t x = 0; x < 4; ++x) {
            CPixel want = 0xFF2040C0;
            // Stencil values 0 and 255 leave the layer's cell alone; from 1 to 254 the value is
            // the weight of the scratch cell. Layer 0 has neither paper nor paint, so the result
            // reaches the display unchanged.
            if (c.mixed && values[x] >= 1 && values[x] <= 254) LerpPixelsAlpha(want, 0xFF2040C0, 0x80E0A000, values[x]);
            EXPECT_EQ(ShownAt(x, 0), want) << "stencil " << int(values[x]);
        }
    }
}

TEST_F(RendererTest, LayersOfAnotherSizeShowOverTheOverlapOnly) {
    struct Case {
        int32_t w, h;
    };
    // Against a canvas of 8 x 6, one layer is smaller both ways, one larger both ways, and one
    // narrower but taller, so each axis is clipped on its own.
    for (const Case c : {Case{3, 2}, Case{20, 15}, Case{1, 9}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Open(8, 6);
        Paint(0)->SetPaperAmount(0.3f);
        Insert(1, kLayerKindPaint);
        Manager().UpdateGroupStates();
        ASSERT_EQ(Paint(1)->GetCells()->SetSize(c.w, c.h), kSuccess);
        Paint(5u);
        renderer.lighting = 0;
        ASSERT_EQ(RenderAll(), kSuccess);
        EXPECT_EQ(Diff(Expected(), Shown(), canvas.width), "");
        // Expected knows nothing of lights, so the lit render is checked just for its result code.
        renderer.lighting = 1;
        EXPECT_EQ(RenderAll(), kSuccess);  // relief reads stay inside the layer
    }
}

TEST_F(RendererTest, ADisplayWithoutPixelsIsRefusedAndAnEmptyPreviewDrawsNothing) {
    Open(4, 4);
    CImage empty;
    const struct {
        const char* name;
        CImage* display;
    } cases[] = {{"no image", nullptr}, {"an image without pixels", &empty}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The full render reports an error for a display it cannot draw into, whereas the preview
        // below counts the same display as an empty area and succeeds.
        EXPECT_EQ(renderer.Render(c.display, &canvas, 1, -1, nullptr, 0), kOutOfMemory);
        // The preview's rectangle, clipped to a display of no size, is empty.
        zCRect rect(0, 0, 4, 4);
        EXPECT_EQ(renderer.RenderLayers(c.display, &canvas, rect, -1, 0), kSuccess);
        EXPECT_TRUE(rect.IsEmpty());
    }
}

TEST_F(RendererTest, ACanvasOnePixelWideOrHighIsLitFacingTheViewerAtItsCentre) {
    CImage8 map(4, 4);
    // One value throughout, so the expected shade does not depend on which place of the map is
    // read.
    CImNav8(&map, nullptr).Fill(200);
    struct Case {
        int32_t w, h, x, y;
    };
    for (const Case c : {Case{1, 1, 0, 0}, Case{1, 3, 0, 1}, Case{3, 1, 1, 0}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Open(c.w, c.h);
        ASSERT_EQ(renderer.SetDefaultLighting(), kSuccess);
        ASSERT_EQ(renderer.SetLightMap(&map, 0), kSuccess);
        renderer.lighting = 1;
        Paint(0)->SetPaperAmount(0.0f);
        // All cells are alike, so the relief is level and the expected normal is the one for a
        // gradient of zero both ways.
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x) Put(Paint(0), x, y, 0xFF806040, 5000, 100, 50);
        ASSERT_EQ(RenderAll(), kSuccess);
        CImNav8 lightMap(&map, nullptr);
        // Gloss is passed as stored, 100, while the sheen argument is one more than the 50 in the
        // cell.
        const CPixel want = ShadePixel(renderer.lights, NormalFromGradient(0, 0), 0xFF806040, &lightMap,
                                       100, 51, nullptr);
        EXPECT_EQ(ShownAt(c.x, c.y), want);
    }
    ASSERT_EQ(renderer.SetLightMap(nullptr, 0), kSuccess);
}

TEST_F(RendererTest, SampleCellReadsTheComposedSheenAndLeavesTheDisplayAlone) {
    struct Case {
        const char* name;
        float opacity;
        bool cell;
        uint8_t sheen;
    };
    // A cell's sheen is scaled by the layer's opacity: 200 at 0.5 gives 100. For the paper, 0.4 x
    // 255 = 102, then 102 x 255 = 26010, and shifted right by 8 that is 101.
    const Case cases[] = {
        {"opaque cell", 1.0f, true, 200},
        {"cell at half opacity", 0.5f, true, 100},
        {"paper alone", 1.0f, false, 101},  // (round(0.4 x 255) x 255) >> 8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(5, 5);
        CLayer* layer = Paint(0);
        layer->SetPaperSheen(0.4f);
        layer->SetOpacity(c.opacity);
        if (c.cell) {
            // Without this the paper's sheen could take part in the result; the third case keeps
            // the paper and paints nothing.
            layer->SetPaperAmount(0.0f);
            Put(layer, 2, 2, 0xFF102030, 0, 0, 200);
        }
        Manager().UpdateGroupStates();
        CImNav(canvas.displayImage, nullptr).Fill(0x01020304u);
        renderer.lighting = 1;  // put back after the unlit sample
        // The point has to round to cell (2, 2). Cutting off the fraction would give (2, 1), which
        // is empty in the painted cases and would fail the sheen check.
        const CPaintCell got = renderer.SampleCell(canvas.displayImage, &canvas, zCFPoint(2.2f, 1.6f), 0, 0);
        EXPECT_EQ(got.sheen, c.sheen);
        EXPECT_NE(got.colour >> 24, 0u);
        EXPECT_EQ(renderer.lighting, 1);
        for (const CPixel p : Shown()) EXPECT_EQ(p, 0x01020304u);
    }
}

TEST_F(RendererTest, ALitSampleLeavesTheDisplayAloneAroundItsRing) {
    Open(12, 12);
    ASSERT_EQ(renderer.SetDefaultLighting(), kSuccess);
    Paint(0)->SetPaperAmount(0.0f);
    Paint(5u);
    CImNav(canvas.displayImage, nullptr).Fill(0x01020304u);
    // The last argument asks for a lit sample. That needs the neighbouring cells as well, and none
    // of them may be left behind in the display.
    const CPaintCell got = renderer.SampleCell(canvas.displayImage, &canvas, zCFPoint(5.0f, 6.0f), 0, 1);
    EXPECT_NE(got.colour, 0x01020304u) << "the sample was rendered";
    for (const CPixel p : Shown()) EXPECT_EQ(p, 0x01020304u);
}

// The transform preview of the fixture's painting, over the whole display.
class TransformPreviewTest : public RendererTest {
protected:
    // The rectangle is a local because RenderLayers clips it in place. Target -2 moves nothing, -1
    // moves all paint layers, and an index names one layer or, at its opening marker, a group.
    zResult Preview(int32_t target, int32_t flag = 0) {
        zCRect all(0, 0, canvas.width, canvas.height);
        return renderer.RenderLayers(canvas.displayImage, &canvas, all, target, flag);
    }
    // Scale stays at 1. Rotation is counted in turns, so 0.25 is a quarter turn.
    void Move(float dx, float dy, float rotation = 0.0f, int32_t mirrorH = 0, int32_t mirrorV = 0) {
        renderer.SetTransform(CLayerTransform{rotation, 1.0f, zCFPoint(dx, dy), mirrorH, mirrorV});
    }
    // The layer's cells moved by (dx, dy): what leaves the map is lost, what enters
    // is empty.
    static void ShiftCells(CLayer* layer, int32_t dx, int32_t dy) {
        CPaintCellMap* map = layer->GetCells();
        const int32_t w = map->Width();
        const int32_t h = map->Height();
        // All cells are copied out before any is written. Shifting in place would overwrite cells
        // that are still to be read, depending on the direction of the move.
        std::vector<CPaintCell> old(static_cast<size_t>(w * h));
        CPaintCellNav nav(map);
        for (int32_t y = 0; y < h; ++y) {
            nav.MoveTo(0, y);
            // Next gives null where there is no cell to read, and the copy then keeps its default
            // cell.
            for (int32_t x = 0; x < w; ++x)
                if (const CPaintCell* c = nav.Next(1)) old[static_cast<size_t>(y * w + x)] = *c;
        }
        map->ClearTiles();
        for (int32_t y = 0; y < h; ++y) {
            nav.MoveTo(0, y);
            for (int32_t x = 0; x < w; ++x) {
                // Works backwards from the destination: with (2, -1), cell (5, 3) takes what was
                // at (3, 4), while (0, 3) would need column -2 and becomes empty.
                const int32_t sx = x - dx;
                const int32_t sy = y - dy;
                const bool inside = sx >= 0 && sy >= 0 && sx < w && sy < h;
                // WriteCell also steps on to the next cell, so it has to be called for the empty
                // ones too; skipping them would put the rest of the row in the wrong columns.
                nav.WriteCell(inside ? &old[static_cast<size_t>(sy * w + sx)] : nullptr);
            }
        }
    }
};

TEST_F(TransformPreviewTest, WithoutATargetItShowsWhatAFullUnlitRenderShows) {
    const int32_t groupModes[] = {kLayerBlendMultiply, kLayerBlendPassThrough};
    for (const int32_t mode : groupModes) {
        SCOPED_TRACE(mode);
        Open(9, 7);
        Paint(0)->SetPaperAmount(0.4f);
        Insert(1, kLayerKindGroupEnd);
        Insert(2, kLayerKindPaint);
        Insert(3, kLayerKindPaint);
        Insert(4, kLayerKindGroupOpen);
        Insert(5, kLayerKindPaint);
        Manager().GetLayer(4)->SetBlendMode(mode);
        Manager().GetLayer(4)->SetOpacity(0.5f);
        Manager().GetLayer(3)->SetBlendMode(kLayerBlendDissolve);
        Manager().GetLayer(5)->SetVisible(0);
        Manager().UpdateGroupStates();
        Paint(11u);
        // Index -1, because the preview also draws the checkerboard under transparent pixels.
        ASSERT_EQ(RenderAll(-1), kSuccess);
        const std::vector<CPixel> want = Shown();
        // Wipes the first picture, so the comparison cannot succeed on pixels the preview failed
        // to draw.
        CImNav(canvas.displayImage, nullptr).Fill(0x12345678u);
        ASSERT_EQ(Preview(-2), kSuccess);
        EXPECT_EQ(Diff(want, Shown(), canvas.width), "");
    }
}

TEST_F(TransformPreviewTest, AMovedTargetShowsItsCellsMovedWhileItsPaperStays) {
    struct Case {
        const char* name;
        int32_t target;
        int32_t flag;
        int32_t groupMode;
        std::vector<int32_t> moved;  // the paint layers the offset moves
    };
    // Layer 0 is the bottom, 1 and 4 enclose the group of 2 and 3, and 5 is the top, so target 4
    // moves 2 and 3. The flag may be either value here: the layers have the canvas's size, and
    // both pivots fall on the same point.
    const Case cases[] = {
        {"every paint layer", -1, 0, kLayerBlendMultiply, {0, 2, 3, 5}},
        {"a group with its own mode", 4, 1, kLayerBlendMultiply, {2, 3}},
        {"a pass-through group", 4, 0, kLayerBlendPassThrough, {2, 3}},
        {"one layer in a group", 3, 1, kLayerBlendMultiply, {3}},
        {"the top layer", 5, 0, kLayerBlendMultiply, {5}},
        {"the bottom layer with its paper", 0, 1, kLayerBlendMultiply, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(9, 7);
        Paint(0)->SetPaperAmount(0.6f);
        Paint(0)->SetPaperColour(0xFF80C0E0u);
        Insert(1, kLayerKindGroupEnd);
        Insert(2, kLayerKindPaint);
        Insert(3, kLayerKindPaint);
        Insert(4, kLayerKindGroupOpen);
        Insert(5, kLayerKindPaint);
        Manager().GetLayer(4)->SetBlendMode(c.groupMode);
        Manager().GetLayer(4)->SetOpacity(0.75f);
        Manager().GetLayer(3)->SetBlendMode(kLayerBlendScreen);
        Manager().UpdateGroupStates();
        Paint(23u);
        // Whole cells, so nothing is mixed between neighbours and the pictures can be compared
        // exactly.
        Move(2.0f, -1.0f);
        ASSERT_EQ(Preview(c.target, c.flag), kSuccess);
        EXPECT_EQ(renderer.transformTarget, c.target);
        EXPECT_EQ(renderer.transformTargetFlag, c.flag);
        const std::vector<CPixel> moved = Shown();
        // Does to the cells what the preview just pretended. The paper is not part of the cells
        // and stays put, which is what the preview has to show too.
        for (const int32_t i : c.moved) ShiftCells(Paint(i), 2, -1);
        // The offset is still set in the renderer, but with target -2 it applies to no layer.
        ASSERT_EQ(Preview(-2), kSuccess);
        EXPECT_EQ(Diff(Shown(), moved, canvas.width), "");
    }
}

TEST_F(TransformPreviewTest, RotationsMirrorsAndFractionsMapTheLayerAsTheMappingSays) {
    // One layer without paper whose cells all differ, on a 6 x 6 canvas.
    auto cellColour = [](int32_t x, int32_t y) { return 0xFF000000u | static_cast<uint32_t>(x * 40 << 16 | y * 40); };
    auto open = [&] {
        Open(6, 6);
        Paint(0)->SetPaperAmount(0.0f);
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 6; ++x) Put(Paint(0), x, y, cellColour(x, y));
    };

    // Quarter turns: the cell each display pixel shows; (0, 0) reads outside the layer
    // and shows the checkerboard.
    struct Turn {
        const char* name;
        CLayerTransform transform;
        zCPoint (*source)(int32_t x, int32_t y);
    };
    // The pivot is (3, 3). For the plain quarter turn, display pixel (2, 1) shows cell (5, 2), and
    // the top row asks for column 6, just past the layer. Mirroring turns 6 - y into y, and moving
    // right by one turns x into x - 1.
    const Turn turns[] = {
        {"quarter turn", {0.25f, 1.0f, zCFPoint(), 0, 0}, [](int32_t x, int32_t y) { return zCPoint(6 - y, x); }},
        {"quarter turn, mirrored, moved right", {0.25f, 1.0f, zCFPoint(1.0f, 0.0f), 1, 0},
         [](int32_t x, int32_t y) { return zCPoint(y, x - 1); }},
    };
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.name);
        open();
        renderer.SetTransform(t.transform);
        ASSERT_EQ(Preview(0), kSuccess);
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 6; ++x) {
                const zCPoint s = t.source(x, y);
                if (s.x >= 0 && s.y >= 0 && s.x < 6 && s.y < 6) {
                    EXPECT_EQ(ShownAt(x, y), cellColour(s.x, s.y)) << x << "," << y;
                }
            }
        EXPECT_EQ(ShownAt(0, 0), CKV3Renderer::kCheckerDark);
    }

    // Pictures that two transforms must give alike: the general mapping against the
    // translation-only one.
    struct Pair {
        const char* name;
        CLayerTransform general;
        zCFPoint offset;
    };
    // A half turn negates both axes and the two mirrors negate them back, while a full turn
    // changes nothing, so in both pairs just the offset remains.
    const Pair pairs[] = {
        {"half turn with both mirrors", {0.5f, 1.0f, zCFPoint(1.0f, 2.0f), 1, 1}, zCFPoint(1.0f, 2.0f)},
        {"full turn, fractional offset", {1.0f, 1.0f, zCFPoint(0.25f, -0.5f), 0, 0}, zCFPoint(0.25f, -0.5f)},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.name);
        open();
        renderer.SetTransform(p.general);
        ASSERT_EQ(Preview(0, 1), kSuccess);
        const std::vector<CPixel> general = Shown();
        Move(p.offset.x, p.offset.y);
        ASSERT_EQ(Preview(0, 1), kSuccess);
        EXPECT_EQ(Diff(Shown(), general, canvas.width), "");
    }
}

TEST_F(TransformPreviewTest, AHalfPixelOffsetMixesNeighboursOverOnePixel) {
    Open(8, 2);
    CLayer* paper = Paint(0);
    paper->SetPaperAmount(1.0f);
    paper->SetPaperColour(0xFFFFFFFFu);
    Insert(1, kLayerKindPaint);
    Manager().UpdateGroupStates();
    // Both rows get the same two cells, so a mix with the row above or below could not change the
    // colours in question.
    Put(Paint(1), 2, 0, 0xFF000000u);
    Put(Paint(1), 3, 0, 0xFF0000FEu);
    Put(Paint(1), 2, 1, 0xFF000000u);
    Put(Paint(1), 3, 1, 0xFF0000FEu);
    // Display column x now reads the layer at x - 0.5. Column 3 falls midway between cells 2 and
    // 3, columns 2 and 4 between a painted and an empty cell, and columns 1 and 5 between two
    // empty ones.
    Move(0.5f, 0.0f);
    ASSERT_EQ(Preview(1), kSuccess);
    CPixel mid;
    LerpPixels(mid, 0xFF000000u, 0xFF0000FEu, 128);
    EXPECT_EQ(ShownAt(3, 0), mid);
    EXPECT_EQ(ShownAt(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(ShownAt(5, 0), 0xFFFFFFFFu);
    // The edges fade over one pixel: neither paper nor the cell's own colour.
    EXPECT_NE(ShownAt(2, 0), 0xFFFFFFFFu);
    EXPECT_NE(ShownAt(2, 0), 0xFF000000u);
    EXPECT_NE(ShownAt(4, 0), 0xFFFFFFFFu);
}

TEST_F(TransformPreviewTest, TheTargetFlagPivotsOnTheLayersOwnCentre) {
    struct Case {
        const char* name;
        int32_t flag;
        CLayerTransform transform;
        zCPoint where;  // where the layer's cell (0, 0) shows
    };
    // The canvas centre is (4, 4) and the layer's is (2, 2). With the flag the layer's centre is
    // laid on the canvas's, so cell (0, 0) shows at (2, 2), and an offset of (3, -1) takes it to
    // (5, 1). Without it the cell stays at (0, 0).
    const Case cases[] = {
        {"display centre", 0, {}, zCPoint(0, 0)},
        {"layer centre", 1, {}, zCPoint(2, 2)},
        {"layer centre, mirrored half turn", 1, {0.5f, 1.0f, zCFPoint(), 1, 1}, zCPoint(2, 2)},
        {"layer centre, moved", 1, {0.0f, 1.0f, zCFPoint(3.0f, -1.0f), 0, 0}, zCPoint(5, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(8, 8);
        Paint(0)->SetPaperAmount(0.0f);
        Insert(1, kLayerKindPaint);
        Manager().UpdateGroupStates();
        ASSERT_EQ(Paint(1)->GetCells()->SetSize(4, 4), kSuccess);
        Put(Paint(1), 0, 0, 0xFFC00000u);
        renderer.SetTransform(c.transform);
        ASSERT_EQ(Preview(1, c.flag), kSuccess);
        int32_t shown = 0;
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
                if (ShownAt(x, y) == 0xFFC00000u) {
                    ++shown;
                    EXPECT_EQ(zCPoint(x, y), c.where);
                }
        // Counted so that a cell lost, or drawn twice, fails even if no pixel is in the wrong
        // place.
        EXPECT_EQ(shown, 1);
    }
}

// Positions past 32 bits of 16.16 are held: a layer shrunk eightfold on a wide canvas
// starts its rows 70000 cells to the left and still shows at the centre, and an offset
// of ten billion cells shows nothing.
TEST_F(TransformPreviewTest, PositionsBeyond32BitsAreHeld) {
    Open(20000, 8);
    Paint(0)->SetPaperAmount(0.0f);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 9990; x < 10010; ++x) Put(Paint(0), x, y, 0xFFC00000u);
    // Column 0 reads (0 - 10000) x 8 + 10000 = -70000, which in 16.16 is -4587520000 and below the
    // range of int32_t. Column 10000 reads itself, and column 9990 reads 9920, left of the painted
    // strip.
    renderer.SetTransform(CLayerTransform{0.0f, 0.125f, zCFPoint(), 0, 0});
    ASSERT_EQ(Preview(0), kSuccess);
    EXPECT_EQ(ShownAt(10000, 4), 0xFFC00000u);
    EXPECT_NE(ShownAt(9990, 4), 0xFFC00000u);

    Move(1e10f, 0.0f);
    ASSERT_EQ(Preview(0), kSuccess);
    for (int32_t x = 9990; x < 10010; ++x) EXPECT_NE(ShownAt(x, 4), 0xFFC00000u) << x;
}

TEST_F(TransformPreviewTest, AHiddenBottomLayerStartsEachRowWithTheCheckerboard) {
    struct Case {
        int32_t bottomVisible;
        CPixel empty;  // where nothing is painted above
    };
    for (const Case c : {Case{1, 0xFF204060u}, Case{0, CKV3Renderer::kCheckerDark}}) {
        SCOPED_TRACE(c.bottomVisible);
        Open(16, 16);
        Paint(0)->SetPaperAmount(1.0f);
        Paint(0)->SetPaperColour(0xFF204060u);
        Paint(0)->SetVisible(c.bottomVisible);
        Insert(1, kLayerKindPaint);
        Manager().UpdateGroupStates();
        Put(Paint(1), 3, 3, 0xFF112233u);
        Move(1.0f, 1.0f);
        ASSERT_EQ(Preview(1), kSuccess);
        EXPECT_EQ(ShownAt(4, 4), 0xFF112233u);
        // The painted cell has moved on to (4, 4), so its old place shows what lies beneath: the
        // bottom layer's paper, or the checkerboard when that layer is hidden.
        EXPECT_EQ(ShownAt(3, 3), c.empty);  // (11 ^ 11) & 8 == 0: the dark checker
    }
}

TEST_F(TransformPreviewTest, OnlyTheClippedRectangleIsRedrawn) {
    Open(6, 5);
    Paint(0)->SetPaperAmount(0.5f);
    Manager().UpdateGroupStates();
    Paint(3u);
    Move(1.0f, 0.0f);
    ASSERT_EQ(Preview(0), kSuccess);
    const std::vector<CPixel> whole = Shown();
    struct Case {
        const char* name;
        zCRect rect;
        zCRect clipped;
    };
    // Right and bottom are exclusive. The rectangle comes back clipped, and one wholly outside
    // comes back with its left edge, 7, beyond its right edge, 6, so the loop below finds no pixel
    // inside it.
    const Case cases[] = {
        {"inside", zCRect(2, 1, 5, 4), zCRect(2, 1, 5, 4)},
        {"over the edges", zCRect(-3, 3, 9, 8), zCRect(0, 3, 6, 5)},
        {"outside", zCRect(7, 0, 9, 5), zCRect(7, 0, 6, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImNav(canvas.displayImage, nullptr).Fill(0x12345678u);
        zCRect rect = c.rect;
        ASSERT_EQ(renderer.RenderLayers(canvas.displayImage, &canvas, rect, 0, 0), kSuccess);
        EXPECT_EQ(rect, c.clipped);
        for (int32_t y = 0; y < canvas.height; ++y)
            for (int32_t x = 0; x < canvas.width; ++x) {
                const bool inside = x >= c.clipped.left && x < c.clipped.right && y >= c.clipped.top &&
                                    y < c.clipped.bottom;
                EXPECT_EQ(ShownAt(x, y), inside ? whole[static_cast<size_t>(y * canvas.width + x)] : 0x12345678u)
                    << x << "," << y;
            }
    }
    CImage empty;
    zCRect rect(0, 0, 6, 5);
    EXPECT_EQ(renderer.RenderLayers(&empty, &canvas, rect, 0, 0), kSuccess);  // clipped to nothing
}

TEST_F(TransformPreviewTest, ApplyingThePreviewedMoveCommitsWhatThePreviewShowed) {
    Open(9, 7);
    Insert(1, kLayerKindPaint);
    Insert(2, kLayerKindPaint);
    Manager().GetLayer(2)->SetBlendMode(kLayerBlendMultiply);
    Paint(31u);
    Move(3.0f, 2.0f);
    ASSERT_EQ(Preview(2), kSuccess);
    const std::vector<CPixel> previewed = Shown();
    zResult applied;
    {
        // ApplyLayerTransform takes no arguments; it reaches the pending transform through this
        // service, which is installed just for the call. The result is kept outside the block so
        // it can be checked afterwards.
        zCServiceScope<CLayerTransformPreview> installed(gLayerTransformPreview, &renderer);
        applied = Manager().ApplyLayerTransform();
    }
    ASSERT_EQ(applied, kSuccess);
    // Once applied, the target must be forgotten, or the next preview would move the committed
    // cells a second time.
    EXPECT_EQ(renderer.transformTarget, -2);
    ASSERT_EQ(Preview(-2), kSuccess);
    EXPECT_EQ(Diff(Shown(), previewed, canvas.width), "");
}

TEST_F(TransformPreviewTest, SettingTheTransformKeepsTheTargetAndResetForgetsBoth) {
    Open(4, 4);
    zCRect all(0, 0, 4, 4);
    // The preview call is what records target and flag in the renderer; SetTransform below must
    // leave them alone.
    ASSERT_EQ(renderer.RenderLayers(canvas.displayImage, &canvas, all, 0, 1), kSuccess);
    // These values are all exact in binary floating point, so the comparisons can ask for
    // equality.
    const CLayerTransform t{0.125f, 2.0f, zCFPoint(3.5f, -1.0f), 1, 0};
    renderer.SetTransform(t);
    const CLayerTransform got = renderer.GetTransform();
    EXPECT_EQ(got.rotation, t.rotation);
    EXPECT_EQ(got.scale, t.scale);
    EXPECT_EQ(got.offset.x, t.offset.x);
    EXPECT_EQ(got.offset.y, t.offset.y);
    EXPECT_EQ(got.mirrorH, 1);
    EXPECT_EQ(got.mirrorV, 0);
    EXPECT_EQ(renderer.transformTarget, 0);
    EXPECT_EQ(renderer.transformTargetFlag, 1);
    renderer.ResetTransform();
    const CLayerTransform reset = renderer.GetTransform();
    EXPECT_EQ(reset.rotation, 0.0f);
    EXPECT_EQ(reset.scale, 1.0f);
    EXPECT_EQ(reset.offset.x, 0.0f);
    EXPECT_EQ(reset.mirrorH, 0);
    EXPECT_EQ(renderer.transformTarget, -2);
    EXPECT_EQ(renderer.transformTargetFlag, 0);
}

TEST(RendererSetUp, ANewLitRendererReplacesTheOldOneAndTheCanvasIsRefreshed) {
    FakeAppServices app;
    RecordingTarget backbone;
    zCServiceScope<zCCmdTarget> scope(gBackbone, &backbone);
    InstalledRenderer installed;
    ASSERT_EQ(installed.result, kSuccess);
    CKV3Renderer* first = installed.renderer;
    // The three ways to reach the renderer have to give the same object.
    EXPECT_EQ(GetCanvasRenderer(), first);
    EXPECT_EQ(GetInstalledRenderer(), first);
    EXPECT_EQ(GetLayerTransformPreview(), first);
    EXPECT_EQ(first->lighting, 1);
    EXPECT_EQ(first->lights.size, 2);
    EXPECT_EQ(first->transformTarget, -2);
    EXPECT_EQ(backbone.Ids(), std::vector<uint32_t>{kMsgRefreshCanvas});

    // Set up again: the old renderer is deleted (ASan would report a leak or a use)
    // and no longer reachable.
    ASSERT_EQ(SetUpRenderer(installed.renderer), kSuccess);
    EXPECT_EQ(GetCanvasRenderer(), installed.renderer);
    EXPECT_EQ(GetLayerTransformPreview(), installed.renderer);
    EXPECT_EQ(backbone.Ids(), (std::vector<uint32_t>{kMsgRefreshCanvas, kMsgRefreshCanvas}));

    // The canvas renders through it.
    CCanvas canvas;
    ASSERT_EQ(canvas.Init(), kSuccess);
    ASSERT_EQ(canvas.SetupDocument(CProjectInfo(4, 3, zCString(u"p"), zCString(u""), 0)), kSuccess);
    installed.renderer->lighting = 0;
    CImNav(canvas.displayImage, nullptr).Fill(0x12345678u);
    ASSERT_EQ(canvas.RenderFull(-2, 0), kSuccess);
    CPixel want = 0;
    // Composites a single pixel of row 1 at column 0, the same one that is read from the display
    // in the next line.
    dynamic_cast<CLayer*>(canvas.layerManager.GetLayer(0))->CompositeRow(0, 1, &want, 1.0f, 1);
    EXPECT_EQ(CImNav(canvas.displayImage, nullptr).Row(1)[0], want);
}

TEST(RendererSetUp, WithoutMemoryForANewRendererTheOneInPlaceStays) {
    FakeAppServices app;
    RecordingTarget backbone;
    zCServiceScope<zCCmdTarget> scope(gBackbone, &backbone);
    InstalledRenderer installed;
    ASSERT_EQ(installed.result, kSuccess);
    CKV3Renderer* first = installed.renderer;
    zResult result = kSuccess;
    {
        // Limited to this block, so that allocation works again before the checks, which may need
        // memory for their messages.
        FailingAlloc failing(0);
        result = SetUpRenderer(installed.renderer);
    }
    EXPECT_EQ(result, kOutOfMemory);
    EXPECT_EQ(installed.renderer, first);
    EXPECT_EQ(GetCanvasRenderer(), first);
    EXPECT_EQ(GetLayerTransformPreview(), first);
}

TEST(RendererSetUp, ShadePixelLightsWithTheRenderersOwnLights) {
    CKV3Renderer lit;
    ASSERT_EQ(SetDefaultLights(lit.lights), kSuccess);
    // Its list of lights is left as constructed, and that is the one difference between the two
    // renderers.
    CKV3Renderer unlit;
    const CVector3 leaning = NormalFromGradient(0.4, -0.3);
    const CPixel grey = 0xFF808080u;
    // Without a light map all the light comes from the list the renderer holds.
    EXPECT_NE(ShadePixel(lit, leaning, grey, nullptr, 255, 1, nullptr),
              ShadePixel(unlit, leaning, grey, nullptr, 255, 1, nullptr));
}

TEST(RendererSetUp, TheLightingSwitchWaitsWhileATransformIsPreviewed) {
    struct Case {
        const char* name;
        int32_t target;
        int32_t set;
        int64_t param;
        int32_t answer;
        int32_t lighting;  // afterwards
        bool refresh;
    };
    // Target -2 alone means that no preview is running; -1 counts as one. A refused switch answers
    // 0, keeps the lighting and sends no refresh, while a query reports the current state in
    // either situation.
    const Case cases[] = {
        {"switch off", -2, 1, 0, 1, 0, true},
        {"switch off while previewing", 3, 1, 0, 0, 1, false},
        {"switch off while previewing every layer", -1, 1, 0, 0, 1, false},
        {"query", -2, 0, 0, 1, 1, false},
        {"query while previewing", 3, 0, 0, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingTarget backbone;
        zCServiceScope<zCCmdTarget> scope(gBackbone, &backbone);
        CKV3Renderer renderer;
        // Set by hand, so a running preview can be imitated without a canvas or a layer.
        renderer.transformTarget = c.target;
        EXPECT_EQ(HandleLightingMessage(renderer, c.param, c.set), c.answer);
        EXPECT_EQ(renderer.lighting, c.lighting);
        EXPECT_EQ(backbone.Ids(), c.refresh ? std::vector<uint32_t>{kMsgRefreshCanvas} : std::vector<uint32_t>{});
    }
}

TEST_F(RendererTest, ReliefHeightsCombineTheLayersAmountsByTheirModes) {
    struct Case {
        const char* name;
        int32_t mode;
        float opacity;
        int32_t visible;
        bool topCell;
        int32_t height;  // at the painted pixel
    };
    // Bottom: alpha 255, amount 1000 (height 255 x 1000); top: alpha 128, amount 3000
    // (weight 128 at full opacity, value 128 x 3000).
    const Case cases[] = {
        {"maximum", 0, 1.0f, 1, true, 384000},
        {"sum", 2, 1.0f, 1, true, 639000},
        {"mix", 1, 1.0f, 1, true, 255000 + ((384000 - 255000 + 1) * 128 >> 8)},
        {"sum at half opacity", 2, 0.5f, 1, true, 255000 + 64 * 3000},
        {"hidden top", 2, 1.0f, 0, true, 255000},
        {"top without a cell", 1, 1.0f, 1, false, 255000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(2, 3);
        renderer.lighting = 1;
        Paint(0)->SetPaperAmount(0.0f);
        Insert(1, kLayerKindPaint);
        Manager().GetLayer(1)->SetHeightCombineMode(c.mode);
        Manager().GetLayer(1)->SetOpacity(c.opacity);
        Manager().GetLayer(1)->SetVisible(c.visible);
        Manager().UpdateGroupStates();
        Put(Paint(0), 0, 1, 0xFF808080u, 1000);
        if (c.topCell) Put(Paint(1), 0, 1, 0x80808080u, 3000);
        ASSERT_EQ(RenderAll(), kSuccess);
        // On a three-row canvas the ring holds rows 0, 1 and 2 in order.
        EXPECT_EQ(renderer.paintRelief.data[1 * 2 + 0], c.height);
        // The neighbour and the row above have neither paint nor paper, so their height must be 0.
        EXPECT_EQ(renderer.paintRelief.data[1 * 2 + 1], 0);
        EXPECT_EQ(renderer.paintRelief.data[0 * 2 + 0], 0);
    }
}

// Grain 4 x 1 of {0, 64, 128, 192} under a whole paper of depth 0.5 (256): the grain
// relief of each column is 255/256 of 256 x the grain value there, so it shows how far
// one cell steps through the grain: one grain pixel at scale 0.5, a quarter at scale 1,
// two at scale 0.
TEST_F(RendererTest, TheGrainReliefStepsThroughTheGrainAtTheLayersScale) {
    struct Case {
        const char* name;
        float scale;
        int32_t relief[4];  // grain values 0, 16, 32, 48, 64, 128, 192 give 0, 4080, 8160, 12240, 16320, 32640, 48960
    };
    // Each relief value is 255 times the grain. At scale 1 the second column lies a quarter of the
    // way from 0 to 64, so 16 x 255 = 4080. At scale 0 the columns read grain pixels 0, 2, 4 and
    // 6, and the last two wrap round to 0 and 2.
    const Case cases[] = {
        {"one grain pixel a cell", 0.5f, {0, 16320, 32640, 48960}},
        {"a quarter of one", 1.0f, {0, 4080, 8160, 12240}},
        {"two, wrapping", 0.0f, {0, 32640, 0, 32640}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(4, 3);
        renderer.lighting = 1;
        CLayer* layer = Paint(0);
        layer->SetPaperAmount(1.0f);
        layer->SetGrainDepth(0.5f);
        layer->SetGrainScale(c.scale);
        // release() gives up the fixture helper's ownership, so the image is handed over to the
        // layer.
        ASSERT_EQ(layer->SetGrainImage(painttest::MakeGrey(4, 1, {0, 64, 128, 192}).release()), kSuccess);
        ASSERT_EQ(RenderAll(), kSuccess);
        // On a three-row canvas the ring holds rows 0, 1 and 2 in order.
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(renderer.grainRelief.data[1 * 4 + x], c.relief[x]) << "column " << x;
    }
}

}  // namespace
