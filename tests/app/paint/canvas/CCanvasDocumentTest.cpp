/*
 * Drives a real CCanvas through making, resizing, marking dirty and rendering a document, with the
 * view, renderer, undo service and message targets replaced by recorders. A fixture test usually
 * opens a small document, clears what opening recorded, makes one call and compares the recorded
 * calls, messages and rectangles with literal values. Many tables run on one canvas, so state from
 * an earlier row is still there when the next row starts. Failures are forced through a renderer's
 * answer or a limit on allocations, and the tests then check what the canvas kept. The unit
 * conversions at the end are static and need no fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/paint/canvas/CCanvas.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/map/CPaintCellNav.h"
#include "app/paint/stroke/CPaintTarget.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/host/memory.h"
#include "framework/imaging/image/CImage.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/FixedMemory.h"
#include "tests/support/LargestAllocation.h"
#include "tests/support/RecordingCanvasView.h"
#include "tests/support/RecordingPaintUndo.h"
#include "tests/support/RecordingTarget.h"

namespace {

// Rectangles are compared as text, so a failing row prints its four edges in the order left, top,
// right, bottom.
std::string Show(const zCRect& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// The spans as text, row by row ("y:a-b" for dirty rows), then the dirty rows and columns.
std::string Spans(const CCanvas& c) {
    std::string out;
    for (int32_t y = 0; y < c.dirtyFirst.size; ++y) {
        // A row is left out when both its ends hold the untouched values. A row with just one end
        // changed is still printed, so a half-written span shows up in the comparison.
        if (c.dirtyFirst.data[y] == CCanvas::kNoDirt && c.dirtyLast.data[y] == -1) continue;
        out += std::to_string(y) + ":" + std::to_string(c.dirtyFirst.data[y]) + "-" +
               std::to_string(c.dirtyLast.data[y]) + " ";
    }
    // The overall bounds are printed even when no row is dirty. An empty region therefore reads
    // "rows 2147483647..-1 cols 2147483647..-1", first above last, and the first widening can take
    // a plain minimum and maximum.
    return out + "rows " + std::to_string(c.firstDirtyRow) + ".." + std::to_string(c.lastDirtyRow) + " cols " +
           std::to_string(c.firstDirtyColumn) + ".." + std::to_string(c.lastDirtyColumn);
}

// The main window (400 x 300) with its canvas view of the same size; the backbone and
// the root widget's messages are recorded.
class CanvasDocumentTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests can rely on an
    // initialised canvas.
    void SetUp() override { ASSERT_EQ(canvas.Init(), kSuccess); }

    // A document of w x h with the view attached and nothing recorded yet.
    void Open(int32_t w, int32_t h) {
        CProjectInfo info(w, h, zCString(u"p"), zCString(u""), 0);
        ASSERT_EQ(canvas.SetupDocument(info), kSuccess);
        ASSERT_EQ(canvas.SetView(&view), kSuccess);
        // Setting up the document already sends messages, for instance the one that clears the
        // tracing image when the path is empty. Dropping them here lets a test compare the
        // complete list its own call produced.
        backbone.messages.clear();
        rootMessages.messages.clear();
        view.invalidated.clear();
    }

    // Members are destroyed in reverse order, so the order here matters: the canvas goes before
    // the window whose view it points to, and each scope goes before the recorder whose address it
    // was given.
    FakeAppServices app;
    CanvasWindow window;
    RecordingView& view = window.view;
    RecordingTarget backbone;
    zCServiceScope<zCCmdTarget> backboneScope{gBackbone, &backbone};
    RecordingTarget rootMessages;
    CCanvas canvas;

private:
    zCServiceScope<zCCmdTarget> rootInstalled_{gRootWidget, &rootMessages};
};

TEST_F(CanvasDocumentTest, InitGivesTheManagerItsCanvasAndSizesTheDefaultGrain) {
    EXPECT_EQ(canvas.layerManager.canvas, static_cast<CLayerCanvas*>(&canvas));
    EXPECT_EQ(canvas.defaultGrain.width, 4);
    EXPECT_EQ(canvas.defaultGrain.height, 4);
}

// The half-size images measure side / 2 + 2 with whole-number division: 200 gives 102, 7 gives 5,
// and 1 gives 2, so even a one-pixel document has usable images.
TEST_F(CanvasDocumentTest, SetupDocumentMakesTheImagesSpansAndOneLayer) {
    struct Case {
        int32_t w, h, halfW, halfH;
    } cases[] = {{200, 100, 102, 52}, {1, 1, 2, 2}, {7, 3, 5, 3}};
    for (const Case& c : cases) {
        CProjectInfo info(c.w, c.h, zCString(u"p"), zCString(u""), 0);
        // Values other than the defaults, so that the reset to zoom 1 and rotation 0 can be seen
        // in each round.
        canvas.zoom = 3.0f;
        canvas.rotation = 0.5f;
        ASSERT_EQ(canvas.SetupDocument(info), kSuccess) << c.w << "x" << c.h;
        EXPECT_EQ(canvas.width, c.w);
        EXPECT_EQ(canvas.height, c.h);
        EXPECT_EQ(canvas.zoom, 1.0f);
        EXPECT_EQ(canvas.rotation, 0.0f);
        ASSERT_NE(canvas.displayImage, nullptr);
        EXPECT_EQ(canvas.displayImage->width, c.w);
        EXPECT_EQ(canvas.displayImage->height, c.h);
        EXPECT_EQ(canvas.stencilMask->width, c.w);
        EXPECT_EQ(canvas.stencilMask->height, c.h);
        for (CImage* half : {canvas.highlightImage, canvas.glowImage}) {
            EXPECT_EQ(half->width, c.halfW) << c.w << "x" << c.h;
            EXPECT_EQ(half->height, c.halfH) << c.w << "x" << c.h;
        }
        EXPECT_EQ(canvas.dirtyFirst.size, c.h);
        EXPECT_EQ(Spans(canvas), "rows 2147483647..-1 cols 2147483647..-1");
        // The same canvas is set up three times, so a count of one also shows that the layers of
        // the previous document were replaced and not added to.
        ASSERT_EQ(canvas.layerManager.CountAll(), 1);
        EXPECT_EQ(canvas.layerManager.GetLayer(0)->GetWidth(), c.w);
        // Centred on the view widget (400 x 300).
        EXPECT_EQ(Show(canvas.viewRect), Show(zCRect(200 - c.w / 2, 150 - c.h / 2, 200 - c.w / 2 + c.w,
                                                      150 - c.h / 2 + c.h)));
    }
}

TEST_F(CanvasDocumentTest, SetupDocumentRefusesEitherSideBelowOne) {
    Open(20, 10);
    // The pointer is kept because an equal size would not reveal an image that had been freed and
    // made again. Each refused size must leave this very object in place.
    CImage* display = canvas.displayImage;
    const std::pair<int32_t, int32_t> sizes[] = {{0, 10}, {10, 0}, {0, 0}, {-3, 5}, {5, -1}};
    for (const auto& [w, h] : sizes) {
        CProjectInfo info(w, h, zCString(u"p"), zCString(u""), 0);
        EXPECT_EQ(canvas.SetupDocument(info), kBadParameter) << w << "x" << h;
        EXPECT_EQ(canvas.width, 20);
        EXPECT_EQ(canvas.height, 10);
        EXPECT_EQ(canvas.displayImage, display) << "nothing allocated";
        EXPECT_EQ(canvas.layerManager.GetLayer(0)->GetWidth(), 20);
    }
}

// The four rows are the paths through the tracing step: no file clears the image, a file is loaded
// and then shown, a load that fails ends the setup with its own answer (17) and no show message,
// and a proxy canvas sends nothing.
TEST_F(CanvasDocumentTest, SetupDocumentLoadsShowsOrClearsTheTracingImage) {
    struct Case {
        const char16_t* path;
        int32_t proxy;
        int32_t loadAnswer;
        std::vector<uint32_t> sent;
        zResult result;
    } cases[] = {
        {u"", 0, 0, {kMsgClearTracingImage}, kSuccess},
        {u"/tmp/trace.png", 0, 0, {kMsgLoadTracingImage, kMsgShowTracingImage}, kSuccess},
        {u"/tmp/trace.png", 0, 17, {kMsgLoadTracingImage}, 17},
        {u"/tmp/trace.png", 1, 0, {}, kSuccess},
    };
    for (const Case& c : cases) {
        backbone.messages.clear();
        canvas.proxy = c.proxy;
        // Starting from 3 makes the reset to 1 visible. The fit mode is reset even when the load
        // fails; a proxy canvas keeps its 3.
        canvas.tracingFitMode = 3;
        std::u16string loaded;
        backbone.onMessage = [&](uint32_t id, int64_t param) -> int32_t {
            if (id != kMsgLoadTracingImage) return 0;
            // The load message carries the address of a zCFRef in its integer parameter. The path
            // is copied out during the call, so the later comparison does not depend on that
            // object still existing.
            const zCString path = reinterpret_cast<zCFRef*>(param)->GetPath();
            loaded.assign(path.Data(), static_cast<size_t>(path.Length()));
            return c.loadAnswer;
        };
        CProjectInfo info(8, 8, zCString(u"p"), zCString(u""), 0);
        EXPECT_EQ(kSuccess, info.file.SetPath(zCString(c.path)));
        EXPECT_EQ(canvas.SetupDocument(info), c.result) << "proxy " << c.proxy << " answer " << c.loadAnswer;
        EXPECT_EQ(backbone.Ids(), c.sent) << "proxy " << c.proxy << " answer " << c.loadAnswer;
        if (!c.sent.empty() && c.sent[0] == kMsgLoadTracingImage) {
            EXPECT_EQ(loaded, c.path);
        }
        if (c.sent.size() == 2) {
            EXPECT_EQ(backbone.messages[1].param, 1);
        }
        EXPECT_EQ(canvas.tracingFitMode, c.proxy ? 3 : 1);
    }
}

TEST_F(CanvasDocumentTest, SetupDocumentEndsWithAFullRenderOnceAViewExists) {
    RecordingRenderer renderer;
    CProjectInfo info(30, 20, zCString(u"p"), zCString(u""), 0);
    ASSERT_EQ(canvas.SetupDocument(info), kSuccess);
    EXPECT_TRUE(renderer.calls.empty()) << "no view yet: nothing to show";
    ASSERT_EQ(canvas.SetView(&view), kSuccess);
    // Attaching the view may itself cause rendering, so the record is emptied to count what the
    // second setup does alone.
    renderer.calls.clear();
    view.presents = 0;
    ASSERT_EQ(canvas.SetupDocument(info), kSuccess);
    ASSERT_EQ(renderer.calls.size(), 1u);
    // The first number tells a full render (1) from a dirty one (0), the second is the layer
    // index, where -1 stands for no single layer.
    EXPECT_EQ(renderer.calls[0], (std::pair<int32_t, int32_t>{1, -1}));
    EXPECT_EQ(renderer.lastDisplay, canvas.displayImage);
    // The closing render's result is the result of the whole setup, so a caller sees a renderer's
    // failure from SetupDocument.
    renderer.answer = 5;
    EXPECT_EQ(canvas.SetupDocument(info), 5);
}

// The zoom is the smaller of view side over canvas side, held to at most 1. In the 400 x 300 view,
// 800 x 300 gives min(0.5, 1) = 0.5 and 100 x 600 gives min(4, 0.5) = 0.5, while 40 x 30 would fit
// at 10 and stays at 1.
TEST_F(CanvasDocumentTest, SetSizeFitsTheViewAndRemakesTheImages) {
    struct Case {
        int32_t w, h;
        float zoom;
    } cases[] = {{800, 300, 0.5f}, {100, 600, 0.5f}, {40, 30, 1.0f}, {1, 1, 1.0f}};
    Open(20, 10);
    for (const Case& c : cases) {
        canvas.rotation = 0.25f;
        ASSERT_EQ(canvas.SetSize(c.w, c.h), kSuccess) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(canvas.zoom, c.zoom) << c.w << "x" << c.h;
        EXPECT_EQ(canvas.rotation, 0.0f);
        EXPECT_EQ(canvas.displayImage->width, c.w);
        EXPECT_EQ(canvas.displayImage->height, c.h);
        EXPECT_EQ(canvas.stencilMask->width, c.w);
        EXPECT_EQ(canvas.glowImage->width, c.w / 2 + 2);
        EXPECT_EQ(canvas.highlightImage->height, c.h / 2 + 2);
        EXPECT_EQ(canvas.dirtyFirst.size, c.h);
        EXPECT_EQ(canvas.lastDirtyRow, -1);
    }
    EXPECT_EQ(canvas.layerManager.GetLayer(0)->GetWidth(), 20) << "the layers keep their size";
}

TEST_F(CanvasDocumentTest, SetSizeRefusesEitherSideBelowOneAndNeedsAView) {
    Open(20, 10);
    const std::pair<int32_t, int32_t> sizes[] = {{0, 10}, {10, 0}, {-1, -1}};
    for (const auto& [w, h] : sizes) {
        EXPECT_EQ(canvas.SetSize(w, h), kBadParameter) << w << "x" << h;
        EXPECT_EQ(canvas.width, 20);
        EXPECT_EQ(canvas.displayImage->width, 20);
    }
    // Without a view there is nothing to fit to, so even a valid size is refused and no display
    // image is made.
    CCanvas unviewed;
    EXPECT_EQ(unviewed.SetSize(10, 10), kBadParameter);
    EXPECT_EQ(unviewed.displayImage, nullptr);
}

TEST_F(CanvasDocumentTest, SetSizeWithoutMemoryFailsCleanlyAndTheNextCallRecovers) {
    Open(20, 10);
    // A zoom of 0.5 differs from the 1 that fitting 60 x 40 would set, so a failed call that had
    // already changed the view would be noticed.
    canvas.SetZoom(0.5f, 0);
    const zCRect page = canvas.viewRect;
    const CImage* picture = canvas.displayImage;
    std::vector<zResult> results;
    // Each round lets one more allocation through before failing, which moves the failure step by
    // step through SetSize until a round succeeds. The bound of 200 merely stops a call that would
    // not finish; the check after the loop requires that the last round succeeded.
    for (int successes = 0; successes < 200; ++successes) {
        zResult result;
        {
            // The limit lives in its own block so that the vector of results and the test's
            // messages can allocate normally again.
            FailingAlloc limit(successes);
            result = canvas.SetSize(60, 40);
        }
        results.push_back(result);
        if (result == kSuccess) break;
        EXPECT_TRUE(result == kCreateObjectError || result == kOutOfMemory) << successes << ": " << result;
        // The canvas keeps its size, its picture and its view.
        EXPECT_EQ(canvas.width, 20);
        EXPECT_EQ(canvas.displayImage, picture);
        EXPECT_EQ(canvas.zoom, 0.5f);
        EXPECT_EQ(canvas.viewRect, page);
        // The spans stay usable whatever was left behind.
        canvas.WidenDirtyArea(0, 0, 59, 39);
        // The area widened is that of the refused 60 x 40 size, larger than the canvas kept. The
        // span arrays may have grown or not by then, so this exercises both states, and clearing
        // leaves the next round an empty region.
        canvas.ClearDirtyRegion();
    }
    ASSERT_EQ(results.back(), kSuccess);
    // With no allocation allowed, the first thing to fail is making an object; a later round must
    // reach the growth of the span arrays, which reports the other error.
    EXPECT_EQ(results.front(), kCreateObjectError);
    EXPECT_NE(std::find(results.begin(), results.end(), kOutOfMemory), results.end()) << "span growth failing";
    EXPECT_EQ(canvas.displayImage->width, 60);
    EXPECT_EQ(canvas.dirtyFirst.size, 40);
}

// The size check weighs the document's images (7 bytes a pixel and a little: the
// display image, the stencil mask and the two half-size images) against the memory the
// process may still take, and asks for none of it: no block near their size is
// allocated, whatever the answer.
TEST_F(CanvasDocumentTest, CheckDocumentSizeWeighsTheImagesAgainstTheMemoryLeftWithoutTakingIt) {
    // Seven bytes a pixel is four for the display image, one for the stencil mask, and two for the
    // half-size images, each a quarter of the area at four bytes. For 4096 x 4096 that is exactly
    // 112 MiB, which 128 MiB holds and 100 MiB does not.
    constexpr int64_t kMebibyte = int64_t{1} << 20;
    const struct {
        int64_t memory;
        int32_t width, height;
        zResult expected;
    } rows[] = {
        {128 * kMebibyte, 4096, 4096, kSuccess},      // 112 MiB
        {100 * kMebibyte, 4096, 4096, kOutOfMemory},
        {INT64_MAX, 20000, 20000, kSuccess},          // a display image of 1.5 GiB
        {INT64_MAX, 23170, 23170, kSuccess},          // just under 2 GiB
        {INT64_MAX, 23170, 23171, kOutOfMemory},      // just over
        {INT64_MAX, 0, 10, kBadParameter},
        {0, 1, 1, kOutOfMemory},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height));
        FixedMemory memory(row.memory);
        LargestAllocation watch;
        EXPECT_EQ(canvas.CheckDocumentSize(row.width, row.height), row.expected);
        // The watch stops before its figure is read, so that what the checks below allocate does
        // not count.
        watch.Stop();
        EXPECT_LT(watch.Largest(), size_t{1} << 20);
    }
    // The machine's own gauge answers something a painting of a few pixels fits in.
    EXPECT_EQ(canvas.CheckDocumentSize(50, 50), kSuccess);
}

TEST_F(CanvasDocumentTest, ResizeRecordsAnnouncesAndResizesEveryLayer) {
    Open(20, 10);
    ASSERT_EQ(canvas.layerManager.AddLayer(0, 0, kLayerKindPaint, 1), kSuccess);
    backbone.messages.clear();
    RecordingPaintUndo undo;
    std::vector<std::string> log;
    // Each entry notes the canvas width at that moment, which puts order and state in one list:
    // the undo step must see the old width 20, the root message the new width 40.
    undo.onStep = [&](const RecordingPaintUndo::Step& step) {
        log.push_back(step.name + " w" + std::to_string(canvas.width));
    };
    backbone.onMessage = [&](uint32_t id, int64_t param) {
        log.push_back("backbone " + std::to_string(id & 0xFFFF) + " " + std::to_string(param));
        return 0;
    };
    rootMessages.onMessage = [&](uint32_t id, int64_t param) {
        // Every root message is read as a CCanvasResized, so this handler holds only while Resize
        // sends the root widget nothing else.
        const auto* resized = reinterpret_cast<const CCanvasResized*>(param);
        log.push_back("root " + std::to_string(id & 0xFFFF) + " " + std::to_string(resized->request.width) + " from " +
                      std::to_string(resized->oldWidth) + " w" + std::to_string(canvas.width));
        return 0;
    };
    CLayerResize size;
    size.width = 40;
    size.height = 30;
    // The second argument asks for the undo step. The calls below pass 0, and no
    // RecordCanvasResize appears in their log.
    ASSERT_EQ(canvas.Resize(size, 1), kSuccess);
    // The resize is told once the canvas and every layer took it.
    const std::vector<std::string> expected = {"RecordCanvasResize w20", "backbone 4217 0", "root 4221 40 from 20 w40",
                                               "backbone 4217 1", "backbone 4097 1"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(canvas.width, 40);
    EXPECT_EQ(canvas.displayImage->height, 30);
    for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(canvas.layerManager.GetLayer(i)->GetHeight(), 30) << i;

    log.clear();
    // The height is still 30, so one bad side is enough to refuse the request.
    size.width = 0;
    EXPECT_EQ(canvas.Resize(size, 0), kBadParameter);
    EXPECT_EQ(log, std::vector<std::string>()) << "a size refused before anything is announced";

    // A layer that cannot take the size: the bracket is closed, the resize never told, and
    // the canvas keeps its size and its picture.
    CPaintCellNav nav(static_cast<CLayer*>(canvas.layerManager.GetLayer(0))->GetCells());
    // Writing a cell gives layer 0 a tile, so resizing it has cells to carry over and must
    // allocate.
    nav.MoveTo(3, 3);
    nav.WriteField(0xFF336699u, CPaintCellNav::kColourPlane);
    log.clear();
    size.width = 150;
    size.height = 100;
    const CImage* picture = canvas.displayImage;
    {
        // The canvas's pictures pass; a tile of 128 x 128 cells does not.
        LargeAllocFails layers(150 * 100 * 4);
        EXPECT_NE(canvas.Resize(size, 0), kSuccess);
    }
    // The closing message is sent on failure too, so a listener that reacted to the opening one is
    // not left waiting. Neither the root message nor the final backbone 4097 follows.
    EXPECT_EQ(log, (std::vector<std::string>{"backbone 4217 0", "backbone 4217 1"}));
    EXPECT_EQ(canvas.width, 40);
    EXPECT_EQ(canvas.displayImage, picture);
    // Both layers must agree with the canvas afterwards, whichever of them failed, or their cells
    // would no longer match its size.
    for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(canvas.layerManager.GetLayer(i)->GetWidth(), 40) << i;
}

// The fixture has initialised the canvas but no document was set up. Having no layers counts as
// success, and even with undo asked for no step is recorded.
TEST_F(CanvasDocumentTest, ResizeWithoutLayersDoesNothing) {
    RecordingPaintUndo undo;
    CLayerResize size;
    size.width = 40;
    size.height = 30;
    EXPECT_EQ(canvas.Resize(size, 1), kSuccess);
    EXPECT_TRUE(backbone.messages.empty());
    EXPECT_TRUE(undo.steps.empty());
    EXPECT_EQ(canvas.width, 0);
}

// A row holds a single span, so two separate pieces join across the gap: 5-6 and 2-3 on row 1
// become 2-6. Row spans keep the columns as given (-4 to 25), while the overall columns are cut to
// the canvas (0 to 19). An area with no row inside changes nothing, the overall columns included.
TEST_F(CanvasDocumentTest, DirtySpansCoverExactlyWhatWasWidened) {
    struct Case {
        const char* name;
        std::vector<zCRect> widen;  // left, top, right, bottom inclusive
        std::string spans;
    } cases[] = {
        {"one cell", {{3, 2, 3, 2}}, "2:3-3 rows 2..2 cols 3..3"},
        {"block", {{1, 1, 4, 3}}, "1:1-4 2:1-4 3:1-4 rows 1..3 cols 1..4"},
        {"overlap widens rows separately",
         {{5, 0, 6, 1}, {2, 1, 3, 2}},
         "0:5-6 1:2-6 2:2-3 rows 0..2 cols 2..6"},
        {"columns kept inside", {{-4, 5, 25, 5}}, "5:-4-25 rows 5..5 cols 0..19"},
        {"rows outside skipped", {{1, -3, 2, 0}, {1, 9, 2, 14}}, "0:1-2 9:1-2 rows 0..9 cols 1..2"},
        {"wholly below", {{1, 10, 2, 12}}, "rows 2147483647..-1 cols 2147483647..-1"},
    };
    Open(20, 10);
    for (const Case& c : cases) {
        canvas.ClearDirtyRegion();
        for (const zCRect& r : c.widen) canvas.WidenDirtyArea(r.left, r.top, r.right, r.bottom);
        EXPECT_EQ(Spans(canvas), c.spans) << c.name;
    }
    canvas.ClearDirtyRegion();
    EXPECT_EQ(Spans(canvas), "rows 2147483647..-1 cols 2147483647..-1");
}

TEST_F(CanvasDocumentTest, RenderDirtyRendersWidensAndInvalidatesTheRectangle) {
    Open(100, 50);
    // The page is put at the view's origin, so the expected view rectangles are the cell
    // rectangles times the zoom with no offset to add.
    canvas.viewRect = zCRect(0, 0, 200, 100);
    canvas.zoom = 2.0f;
    RecordingRenderer renderer;
    zCRect r(10, 5, 19, 9);
    ASSERT_EQ(canvas.RenderDirty(r, 0), kSuccess);
    // The rectangle goes in with its right and bottom inclusive and comes back with them
    // exclusive: 19 and 9 become 20 and 10. A caller must not pass the same rectangle in again
    // unchanged, or it grows by one each time.
    EXPECT_EQ(Show(r), "(10,5,20,10)");
    ASSERT_EQ(renderer.calls.size(), 1u);
    EXPECT_EQ(renderer.calls[0], (std::pair<int32_t, int32_t>{0, -1}));
    ASSERT_EQ(view.invalidated.size(), 1u);
    EXPECT_EQ(Show(view.invalidated[0]), "(20,10,40,20)");
    const CLayer* layer = static_cast<const CLayer*>(canvas.layerManager.GetLayer(0));
    EXPECT_TRUE(layer->contentRect.Contains(zCRect(10, 5, 20, 10))) << Show(layer->contentRect);

    // A fractional zoom invalidates every view pixel the cells touch.
    canvas.zoom = 0.5f;
    view.invalidated.clear();
    zCRect odd(3, 3, 3, 3);
    ASSERT_EQ(canvas.RenderDirty(odd, 0), kSuccess);
    ASSERT_EQ(view.invalidated.size(), 1u);
    // Cell 3 covers 3 to 4, which at half size is 1.5 to 2. The near edge rounds down and the far
    // edge up, giving 1 to 2; rounding both down would lose the pixel.
    EXPECT_EQ(Show(view.invalidated[0]), "(1,1,2,2)");

    // A renderer that redraws a ring around the area has the ring shown too; the
    // rectangle and the layer's content keep to the area.
    canvas.zoom = 2.0f;
    renderer.margin = 1;
    view.invalidated.clear();
    zCRect lit(10, 5, 19, 9);
    ASSERT_EQ(canvas.RenderDirty(lit, 0), kSuccess);
    EXPECT_EQ(Show(lit), "(10,5,20,10)");
    ASSERT_EQ(view.invalidated.size(), 1u);
    // The ring makes the area (9,4,21,11) in cells, and the zoom of 2 turns that into
    // (18,8,42,22).
    EXPECT_EQ(Show(view.invalidated[0]), "(18,8,42,22)");
    renderer.margin = 0;

    renderer.answer = 5;
    view.invalidated.clear();
    zCRect failed(1, 1, 2, 2);
    EXPECT_EQ(canvas.RenderDirty(failed, 0), 5);
    // After a failed render the rectangle is still in its inclusive form, so the conversion
    // happens only on success.
    EXPECT_EQ(Show(failed), "(1,1,2,2)");
    EXPECT_TRUE(view.invalidated.empty());
}

// The document is set up without Open, which would attach the view. The area is still rendered,
// but nothing is invalidated.
TEST_F(CanvasDocumentTest, RenderDirtyWithoutAViewOnlyRenders) {
    CProjectInfo info(10, 10, zCString(u"p"), zCString(u""), 0);
    ASSERT_EQ(canvas.SetupDocument(info), kSuccess);
    RecordingRenderer renderer;
    zCRect r(0, 0, 3, 3);
    EXPECT_EQ(canvas.RenderDirty(r, 1), kSuccess);
    EXPECT_EQ(renderer.calls.size(), 1u);
    EXPECT_TRUE(view.invalidated.empty());
}

TEST_F(CanvasDocumentTest, RenderFullShowsOneLayerOpaqueAndPutsItsSettingsBack) {
    Open(10, 10);
    ASSERT_EQ(canvas.layerManager.AddLayer(0, 0, kLayerKindPaint, 1), kSuccess);
    CLayerBase* layer = canvas.layerManager.GetLayer(1);
    // Faint and hidden settings, so that the layer would show almost nothing unless RenderFull
    // overrides them for the render.
    layer->SetOpacity(0.25f);
    layer->SetVisible(0);
    RecordingRenderer renderer;
    float seenOpacity = -1;
    int32_t seenVisible = -1;
    renderer.onRender = [&] {
        seenOpacity = layer->GetOpacity();
        seenVisible = layer->GetVisible();
    };
    struct Case {
        int32_t index, below;
        std::pair<int32_t, int32_t> call;
        int32_t belowSent;
    } cases[] = {{-1, 1, {1, -1}, 0}, {-2, 1, {1, -2}, 0}, {1, 1, {1, 1}, 1}, {1, 0, {1, 1}, 0}};
    for (const Case& c : cases) {
        renderer.calls.clear();
        renderer.below.clear();
        ASSERT_EQ(canvas.RenderFull(c.index, c.below), kSuccess) << c.index;
        ASSERT_EQ(renderer.calls.size(), 1u);
        EXPECT_EQ(renderer.calls[0], c.call) << c.index;
        EXPECT_EQ(renderer.below[0], c.belowSent) << c.index;
    }
    // The render callback overwrites these at each call, so they tell of the last row, layer 1
    // rendered by itself.
    EXPECT_EQ(seenOpacity, 1.0f);
    EXPECT_EQ(seenVisible, 1);
    EXPECT_EQ(layer->GetOpacity(), 0.25f);
    EXPECT_EQ(layer->GetVisible(), 0);
    renderer.answer = 5;
    EXPECT_EQ(canvas.RenderFull(1, 0), 5);
    EXPECT_EQ(layer->GetOpacity(), 0.25f) << "restored after a failure too";
}

// With two layers, index 7 is clamped to 1 and -4 to 0. Opacity and visibility are lent for the
// render whatever the request says, but the paper amount is raised to 1 only when full paper is
// asked for; otherwise the layer's own 0.3 is used.
TEST_F(CanvasDocumentTest, RenderLayerIntoClampsTheIndexAndLendsFullPaper) {
    Open(10, 10);
    ASSERT_EQ(canvas.layerManager.AddLayer(0, 0, kLayerKindPaint, 1), kSuccess);
    for (int32_t i = 0; i < 2; ++i) {
        CLayer* layer = static_cast<CLayer*>(canvas.layerManager.GetLayer(i));
        layer->SetPaperAmount(0.3f);
        layer->SetOpacity(0.5f);
        layer->SetVisible(0);
    }
    RecordingRenderer renderer;
    CImage destination(10, 10);
    struct Case {
        int32_t index, fullPaper, rendered;
        float paperSeen;
    } cases[] = {{0, 0, 0, 0.3f}, {7, 1, 1, 1.0f}, {-4, 1, 0, 1.0f}, {1, 0, 1, 0.3f}};
    for (const Case& c : cases) {
        renderer.calls.clear();
        CLayer* target = static_cast<CLayer*>(canvas.layerManager.GetLayer(c.rendered));
        float paper = -1, opacity = -1;
        int32_t visible = -1;
        renderer.onRender = [&] {
            paper = target->GetPaperAmount();
            opacity = target->GetOpacity();
            visible = target->GetVisible();
        };
        CLayerRenderRequest request{c.index, &destination, c.fullPaper};
        ASSERT_EQ(canvas.RenderLayerInto(request), kSuccess) << c.index;
        ASSERT_EQ(renderer.calls.size(), 1u);
        EXPECT_EQ(renderer.calls[0], (std::pair<int32_t, int32_t>{1, c.rendered})) << c.index;
        // The picture goes to the image in the request, not to the canvas's display image.
        EXPECT_EQ(renderer.lastDisplay, &destination);
        EXPECT_FLOAT_EQ(paper, c.paperSeen) << c.index;
        EXPECT_EQ(opacity, 1.0f);
        EXPECT_EQ(visible, 1);
        EXPECT_FLOAT_EQ(target->GetPaperAmount(), 0.3f);
        EXPECT_EQ(target->GetOpacity(), 0.5f);
        EXPECT_EQ(target->GetVisible(), 0);
    }
    // A canvas without layers has no index to clamp to, so the request is refused.
    CCanvas empty;
    CLayerRenderRequest request{0, &destination, 0};
    EXPECT_EQ(empty.RenderLayerInto(request), kBadParameter);
}

TEST_F(CanvasDocumentTest, LayerChangedRendersEachTileInsideTheCanvas) {
    Open(200, 100);
    CLayer* layer = static_cast<CLayer*>(canvas.layerManager.GetLayer(0));
    // The paper amount decides the route: at 0 the tiles are rendered here one by one, above 0 a
    // full refresh is asked for, as the next test shows.
    layer->SetPaperAmount(0.0f);
    ASSERT_NE(layer->GetCells()->GetTile(1, 0), nullptr);  // columns 128..255 of tile row 0
    RecordingRenderer renderer;
    std::vector<std::string> spansAtRender;
    renderer.onRender = [&] { spansAtRender.push_back(Spans(canvas)); };
    // Dirt left over from earlier. The spans seen during the render hold the tile alone, so
    // LayerChanged must clear the region before it marks a tile.
    canvas.WidenDirtyArea(0, 0, 5, 5);
    ASSERT_EQ(canvas.LayerChanged(layer), kSuccess);
    ASSERT_EQ(spansAtRender.size(), 1u);
    std::string expected;
    // The tile covers columns 128 to 255 and 128 rows, and the canvas cuts it to columns 128 to
    // 199 and rows 0 to 99.
    for (int32_t y = 0; y < 100; ++y) expected += std::to_string(y) + ":128-199 ";
    EXPECT_EQ(spansAtRender[0], expected + "rows 0..99 cols 128..199");
    ASSERT_EQ(view.invalidated.size(), 1u);
    // One more at the right and bottom, placed on the page and cut to it.
    zCRect shown(128, 0, 201, 101);
    shown += zCPoint(canvas.viewRect.left, canvas.viewRect.top);
    // With the page at (100,100,300,200), the shifted rectangle (228,100,301,201) is cut to
    // (228,100,300,200), so the extra pixel disappears at the page's edge.
    shown.Intersect(canvas.viewRect);
    EXPECT_EQ(Show(view.invalidated[0]), Show(shown));
    ASSERT_EQ(rootMessages.Ids(), std::vector<uint32_t>{kMsgRefreshCanvas});
    EXPECT_TRUE(backbone.messages.empty());
    EXPECT_TRUE(layer->contentRect.Contains(zCRect(0, 0, 200, 100)));

    renderer.answer = 5;
    rootMessages.messages.clear();
    EXPECT_EQ(canvas.LayerChanged(layer), 5);
    // A failed render returns its error before the refresh is sent, so the root widget is not told
    // to show a picture that was not finished.
    EXPECT_TRUE(rootMessages.messages.empty());
}

TEST_F(CanvasDocumentTest, LayerChangedWithPaperAsksForAFullRefresh) {
    Open(200, 100);
    CLayer* layer = static_cast<CLayer*>(canvas.layerManager.GetLayer(0));
    layer->SetPaperAmount(0.5f);
    // The layer is given a tile so that the lack of renders below comes from the paper and not
    // from an empty layer.
    layer->GetCells()->GetTile(0, 0);
    RecordingRenderer renderer;
    ASSERT_EQ(canvas.LayerChanged(layer), kSuccess);
    EXPECT_TRUE(renderer.calls.empty());
    EXPECT_EQ(backbone.Ids(), std::vector<uint32_t>{kMsgRefreshCanvas});
    EXPECT_TRUE(rootMessages.messages.empty());
}

TEST_F(CanvasDocumentTest, UndoHooksReachTheUndoService) {
    Open(20, 10);
    ASSERT_EQ(canvas.layerManager.AddLayer(1, 0, kLayerKindPaint, 1), kSuccess);
    RecordingPaintUndo undo;
    CPaintTarget target;
    canvas.BeginLayerUndo();
    // The rectangle reaches row 18 of a canvas 10 high and must arrive unchanged: the hook passes
    // it on without cutting it.
    canvas.SaveUndoArea(&target, zCRect(1, 2, 17, 18));
    canvas.EndUndo();
    canvas.RecordLayerStateUndo(9);
    ASSERT_EQ(undo.steps.size(), 4u);
    EXPECT_EQ(undo.steps[0].name, "BeginPaintStep");
    EXPECT_EQ(undo.steps[0].a, 0);
    EXPECT_EQ(undo.steps[0].b, 1) << "the current layer";
    EXPECT_EQ(undo.steps[1].name, "SavePaintRect");
    EXPECT_EQ(undo.steps[1].layer, &target);
    EXPECT_EQ(Show(undo.steps[1].rect), "(1,2,17,18)");
    EXPECT_EQ(undo.steps[2].name, "EndPaintStep");
    EXPECT_EQ(undo.steps[3].name, "RecordLayerSettings");
    EXPECT_EQ(undo.steps[3].a, 1) << "clamped to the last layer";

    CCanvas empty;
    undo.steps.clear();
    // There is no last layer to clamp to here, so the call records nothing instead of a step with
    // a meaningless index.
    empty.RecordLayerStateUndo(0);
    EXPECT_TRUE(undo.steps.empty());
}

// Units 0 to 3 are pixels, inches, millimetres and centimetres: 300 pixels at 150 per inch are 2
// inches, or 5.08 in unit 3. Units outside that range give 0 in both directions.
TEST(CanvasUnits, ConversionsFollowTheUnit) {
    struct ToUnits {
        int32_t pixels;
        float resolution;
        int32_t unit;
        float expected;
    } toUnits[] = {{72, 72.0f, 0, 72.0f}, {144, 72.0f, 1, 2.0f},   {72, 72.0f, 2, 25.4f},
                   {72, 72.0f, 3, 2.54f}, {300, 150.0f, 3, 5.08f}, {72, 72.0f, 4, 0.0f},
                   {72, 72.0f, -1, 0.0f}};
    for (const ToUnits& c : toUnits) {
        EXPECT_FLOAT_EQ(CCanvas::ConvertPixelsToUnits(c.pixels, c.resolution, c.unit), c.expected)
            << c.pixels << " unit " << c.unit;
    }
    // Pixels round to the nearest whole number with halves going away from zero: 12.5 gives 13 and
    // -12.5 gives -13. Ten millimetres at 300 per inch are 118.11, so 118.
    struct ToPixels {
        float value, resolution;
        int32_t unit, expected;
    } toPixels[] = {{2.54f, 72.0f, 3, 72}, {12.4f, 72.0f, 0, 12},  {12.5f, 72.0f, 0, 13}, {-12.5f, 72.0f, 0, -13},
                    {1.5f, 72.0f, 1, 108}, {25.4f, 72.0f, 2, 72},  {10.0f, 300.0f, 2, 118}, {3.0f, 72.0f, 4, 0}};
    for (const ToPixels& c : toPixels) {
        EXPECT_EQ(CCanvas::ConvertUnitsToPixels(c.value, c.resolution, c.unit), c.expected)
            << c.value << " unit " << c.unit;
    }
}

}  // namespace
