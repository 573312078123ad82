/*
 * Checks that the tracing colour picked for a canvas cell depends on the cell and not on how the
 * canvas is viewed. One canvas gets a gradient image whose pixels encode their own coordinates, so
 * a wrong mapping shows up as a wrong colour. The same cell is then read through four views that
 * differ in zoom, scroll, mirroring and window origin, and last with picking switched off.
 */
#include <gtest/gtest.h>

#include "app/paint/canvas/CCanvas.h"
#include "app/paint/stroke/CStrokeCanvas.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/RecordingCanvasView.h"

namespace {

// A stretched 100 x 100 image on a 100 x 100 page: cell (x, y) shows x in red, y in green.
TEST(CanvasTracingPick, ReadsTheColourUnderACellWhateverTheView) {
    FakeAppServices app;
    RecordingView port;  // outlives the canvas that reaches it
    CCanvas canvas;
    auto* image = new CImage(100, 100);
    CImNav nav(image, nullptr);
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 100; ++x) nav.At(x, y) = 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8;
    canvas.tracingImage = image;
    canvas.tracingShown = 1;
    canvas.tracingFitMode = 0;
    canvas.width = 100;
    canvas.height = 100;
    canvas.viewPort = &port;
    const struct {
        const char* name;
        float zoom;
        zCRect view;
        int32_t mirror;
        zCPoint origin;  // of the view in its window
    } views[] = {{"plain", 1, zCRect(0, 0, 100, 100), 0, {0, 0}},
                 {"zoomed and moved", 2, zCRect(10, 20, 210, 220), 0, {0, 0}},
                 {"mirrored", 2, zCRect(10, 20, 210, 220), 1, {0, 0}},
                 {"view away from the window's corner", 2, zCRect(10, 20, 210, 220), 0, {30, 40}}};
    CStrokeCanvas& strokes = canvas;
    // Each row sets all four view values, so nothing carries over from the row before.
    for (const auto& v : views) {
        canvas.zoom = v.zoom;
        canvas.viewRect = v.view;
        canvas.horizontalMirror = v.mirror;
        port.origin = v.origin;
        // Cell (30, 40) holds red 30 = 0x1E and green 40 = 0x28, hence 0xFF1E2800.
        EXPECT_EQ(strokes.GetTracingColourAtCell(30, 40), 0xFF1E2800u) << v.name;
    }
    // The last view stays in place, so the 0 comes from this switch alone.
    canvas.tracingColourPick = 0;
    EXPECT_EQ(strokes.GetTracingColourAtCell(30, 40), 0u);
}

}  // namespace
