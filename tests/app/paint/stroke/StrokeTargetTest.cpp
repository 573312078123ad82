// What a stroke on the canvas paints through: the layer it picks, the grain it finds
// and the stencil parts it takes. The grain strength and step are held by the stroke
// hashes of the tool tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/paint/canvas/CCanvas.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/stroke/CStrokeTarget.h"
#include "framework/imaging/image/CImage8.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/RecordingTarget.h"

namespace {

// A 32 x 24 painting whose layers, bottom to top, are given one letter each: 'P' a
// paint layer, 'M' a group marker; 'A' and 'B' paint layers with grain A or B, 'a' and
// 'b' markers holding them.
class StrokeTargetTest : public ::testing::Test {
protected:
    // Builds the stack for one case. SetupDocument leaves the painting with its first layer, so
    // the loop adds only the rest: "AbP" adds two and ends with indices 0 to 2. It returns void
    // because the ASSERT macros need that.
    void Open(const std::string& layers) {
        CProjectInfo info(32, 24, zCString(u"p"), zCString(u""), 0);
        ASSERT_EQ(canvas.SetupDocument(info), kSuccess);
        for (size_t i = 1; i < layers.size(); ++i)
            ASSERT_EQ(canvas.layerManager.AddLayer(1, 0, kLayerKindPaint, static_cast<int32_t>(i)), kSuccess);
        for (size_t i = 0; i < layers.size(); ++i) {
            auto* layer = static_cast<CLayer*>(canvas.layerManager.GetLayer(static_cast<int32_t>(i)));
            const char c = layers[i];
            // Setting bit 0x20 turns an ASCII capital into its small letter, so 'A' and 'a' both
            // pick grainA, while 'P' and 'M' match neither and get null, which leaves the layer
            // without a grain of its own.
            const char grain = static_cast<char>(c | 0x20);
            ASSERT_EQ(layer->SetGrainImage(grain == 'a' ? &grainA : grain == 'b' ? &grainB : nullptr), kSuccess);
            // Each added layer starts as a paint layer, and the letters for markers change the
            // kind afterwards.
            if (c == 'M' || c == 'a' || c == 'b') layer->SetKind(kLayerKindGroupOpen);
        }
    }
    // Compares addresses. A null layer gives -1, which is how the cases for "no layer to paint"
    // are written.
    int32_t IndexOf(const CLayer* layer) {
        for (int32_t i = 0; i < canvas.layerManager.CountAll(); ++i)
            if (canvas.layerManager.GetLayer(i) == layer) return i;
        return -1;
    }

    // The order of these members matters: the scope takes the address of backbone, and the canvas
    // comes last so that it is destroyed first, while the grains its layers point to still exist.
    FakeAppServices app;
    RecordingTarget backbone;
    zCServiceScope<zCCmdTarget> backboneScope{gBackbone, &backbone};
    CImage8 grainA{8, 8};
    CImage8 grainB{8, 8};
    CCanvas canvas;

    void SetUp() override {
        grainA.held = grainB.held = 1;
        ASSERT_EQ(canvas.Init(), kSuccess);
    }
};

// In these stacks a marker falls back to paint below it ("PM" from 1 gives 0) and looks above only
// when there is none below ("MP" from 0 gives 1). A current index of -1 gives no layer even though
// both layers could be painted.
TEST_F(StrokeTargetTest, AStrokePaintsTheCurrentLayerOrTheNearestPaintLayer) {
    struct Case {
        const char* name;
        const char* layers;
        int32_t current;
        int32_t painted;  // -1: no layer to paint
    } cases[] = {
        {"current paint layer", "PP", 1, 1},
        {"marker over paint", "PM", 1, 0},
        {"marker with paint only above", "MP", 0, 1},
        {"no paint layer", "MM", 1, -1},
        {"no current layer", "PP", -1, -1},
    };
    for (const Case& c : cases) {
        Open(c.layers);
        canvas.layerManager.currentIndex = c.current;
        EXPECT_EQ(IndexOf(StrokeLayer(canvas)), c.painted) << c.name;
    }
}

// Unlike the choice of layer, the search for grain doesn't go upwards: "PA" from 0 takes the
// default although layer 1 has a grain. In "AbP" the marker at 1 holds grainB but is passed over,
// so grainA from 0 is used.
TEST_F(StrokeTargetTest, TheGrainIsTheNearestPaintLayersAtOrBelowTheCurrentOne) {
    struct Case {
        const char* name;
        const char* layers;
        int32_t current;
        char grain;  // 'A', 'B' or 'D' the canvas's default
    } cases[] = {
        {"its own", "AB", 1, 'B'},
        {"from below", "AP", 1, 'A'},
        {"past a marker's", "AbP", 2, 'A'},
        {"none at or below", "PA", 0, 'D'},
    };
    for (const Case& c : cases) {
        Open(c.layers);
        canvas.layerManager.currentIndex = c.current;
        std::unique_ptr<CStrokeTarget> made;
        auto* layer = static_cast<CLayer*>(canvas.layerManager.GetLayer(c.current));
        ASSERT_EQ(MakeStrokeTarget(canvas, *layer, made), kSuccess) << c.name;
        const CImageBase* expected = c.grain == 'A' ? &grainA : c.grain == 'B' ? &grainB : &canvas.defaultGrain;
        // Both grains are 8 x 8, so only the address tells which one was taken.
        EXPECT_EQ(made->target.grain->image, expected) << c.name;
        // The cells belong to the layer passed in, even where the grain comes from another: "AP"
        // paints layer 1 with the grain of layer 0.
        EXPECT_EQ(made->target.cells->map, layer->GetCells()) << c.name;
    }
}

TEST_F(StrokeTargetTest, TheScratchLayerAndStencilMaskJoinOnlyWhileTheMaskIsPresent) {
    for (int32_t present : {0, 1}) {
        Open("P");
        canvas.stencilMaskPresent = present;
        std::unique_ptr<CStrokeTarget> made;
        ASSERT_EQ(MakeStrokeTarget(canvas, *StrokeLayer(canvas), made), kSuccess);
        const CPaintTarget& target = made->target;
        // An absent wrapper counts as null here, so with the flag at 0 both members must be
        // missing, and with 1 each must wrap the canvas's own object.
        EXPECT_EQ(target.scratchCells ? target.scratchCells->map : nullptr,
                  present ? canvas.layerManager.scratchLayer->GetCells() : nullptr);
        EXPECT_EQ(target.stencilMask ? target.stencilMask->image : nullptr, present ? canvas.stencilMask : nullptr);
    }
}

TEST_F(StrokeTargetTest, NoTargetWithoutGrainOrMaskPixels) {
    struct Case {
        const char* name;
        bool emptyGrain;
        bool noMask;
    } cases[] = {{"grain without pixels", true, false}, {"no stencil mask", false, true}};
    for (const Case& c : cases) {
        Open("A");
        CImage8 empty;
        empty.held = 1;
        if (c.emptyGrain) {
            ASSERT_EQ(StrokeLayer(canvas)->SetGrainImage(&empty), kSuccess);
        }
        if (c.noMask) {
            // This case stands last in the table, so no later case opens a document on a canvas
            // that has lost its mask.
            delete canvas.stencilMask;
            canvas.stencilMask = nullptr;
        }
        std::unique_ptr<CStrokeTarget> made;
        EXPECT_EQ(MakeStrokeTarget(canvas, *StrokeLayer(canvas), made), kOutOfMemory) << c.name;
        EXPECT_EQ(made, nullptr) << c.name;
        // The layer may still point to the local image, which dies at the end of this pass, so the
        // grain is taken off first.
        ASSERT_EQ(StrokeLayer(canvas)->SetGrainImage(nullptr), kSuccess);
    }
}

}  // namespace
