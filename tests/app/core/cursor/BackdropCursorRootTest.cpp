// The cursor manager over a real backdrop whose stock cursors are the image widgets the
// build packs into system.zrf, listed as the main backdrop lists them: each with its
// position as the hot spot.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/core/cursor/CBackdropCursorRoot.h"
#include "app/tools/base/CToolBase.h"
#include "app/tools/canvas/CToolCanvas.h"
#include "app/tools/cursor/CKV2CursorManager.h"
#include "framework/core/stream/zCFile.h"
#include "framework/imagefiles/zCImageFileDecoder.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/image/CImWidget.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/FakeToolHost.h"
#include "tests/support/FakeWidgetShell.h"
#include "tests/support/RecordingCanvasView.h"
#include "tests/support/StreamBytes.h"

namespace backdropcursorroot {

class SizedTool : public CToolBase {
public:
    explicit SizedTool(int32_t id) { toolId = id; }
    int32_t GetToolId() override { return toolId; }
    float GetBrushSize(float) override { return brushSize; }
    void DeriveSettings() override {}
    float GetMinSize() override { return 1.0f; }
    float GetMaxSize() override { return 100.0f; }
    float GetSpacingForSize(float s) override { return s; }
    void ApplyToCell(CPaintCell*, int32_t, zCFPoint*, float, int32_t) override {}
    float brushSize = 40.0f;
};

// The canvas view as a widget of the window.
class ViewWidget : public CWidget, public RecordingView {};

// A backdrop with the shipped stock cursors, the manager over it and a canvas whose
// view lies in it.
class ShippedCursors : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(file.Open(TextPath(ZORVIK_SYSTEM_RESOURCE), zCFile::kReadOnly), kSuccess);
        app.systemStream = &file;
        ASSERT_EQ(app.directory.Build(&file), kSuccess);
        backdrop.window = shell.TheWindow();
        ASSERT_EQ(backdrop.SetSize(400, 300, 0), kSuccess);
        // As the main backdrop lists them: ids 30 to 42, the missing ones skipped.
        for (uint32_t id = 30; id <= 42; ++id) {
            CImWidget* cursor = CImWidget::CreateFromRes(id, &file, &app.directory);
            if (!cursor) continue;
            const CWidgetLayoutSpec* spec = cursor->GetLayoutSpec();
            const zCPoint hotSpot(static_cast<int32_t>(spec->x), static_cast<int32_t>(spec->y));
            ASSERT_EQ(backdrop.AddCursor(cursor, hotSpot), kSuccess) << id;
        }
        canvas.viewPort = &view;
        canvas.currentTool = &tool;
        view.size = zCPoint(200, 150);
        manager.HandleMessage(kMsgCurrentCanvas, nullptr, reinterpret_cast<int64_t>(&canvas), 1);
        tool.currentTrack.sample = CStrokeSample(60, 50, 0.5f, 1.0f, 0.0f, 0);
        tool.currentTrack.direction = zCFPoint(1, 0);
        shell.mouse = zCPoint(100, 80);
    }
    const CBackdrop::CursorEntry* Entry(uint32_t id) const {
        for (int32_t i = 0; i < backdrop.cursorList.size; ++i)
            if (backdrop.cursorList.data[i].widget->resourceId == id) return &backdrop.cursorList.data[i];
        return nullptr;
    }
    void Update() {
        CStrokeSample s(60, 50, 0.5f, 1.0f, 0.0f, 0);
        manager.UpdateCursor(&view, &s, 0);
    }
    uint32_t ShownId() const {
        CWidget* shown = backdrop.cursorWidget;
        return shown && shown->IsVisible() ? shown->resourceId : 0;
    }

    zCImageFileDecoder decoder;
    zCServiceScope<zCImageDecoder> decoderInstalled{gImageDecoder, &decoder};
    FakeWidgetShell shell;
    FakeAppServices app;
    zCFile file;
    CBackdrop backdrop;
    CBackdropCursorRoot root{&backdrop};
    zCServiceScope<CCursorRoot> rootInstalled{gCursorRoot, &root};
    FakeToolHost host;
    ViewWidget view;
    CToolCanvas canvas;
    SizedTool tool{4902};
    CKV2CursorManager manager;
    zCServiceScope<CKV2CursorManager> managerInstalled{gCursorManager, &manager};
};

}  // namespace backdropcursorroot

using backdropcursorroot::ShippedCursors;

TEST_F(ShippedCursors, StockCursorsLoadWithTheirHotSpots) {
    struct Case {
        uint32_t id;
        zCPoint hotSpot;
    };
    const Case cases[] = {{34, {3, 2}}, {36, {12, 12}}, {37, {12, 12}}, {38, {10, 10}}, {41, {12, 12}}};
    for (const Case& c : cases) {
        const CBackdrop::CursorEntry* entry = Entry(c.id);
        ASSERT_NE(entry, nullptr) << c.id;
        EXPECT_EQ(entry->hotSpot, c.hotSpot) << c.id;
        auto* widget = dynamic_cast<CImWidget*>(entry->widget);
        ASSERT_NE(widget, nullptr) << c.id;
        ASSERT_NE(widget->GetImage(), nullptr) << c.id;
        // A drawn picture the size of the widget, with both shape and clear ground.
        CImNav nav(widget->GetImage(), nullptr);
        EXPECT_EQ(nav.width, 24) << c.id;
        EXPECT_EQ(widget->bounds.right - widget->bounds.left, 24) << c.id;
        int opaque = 0, clear = 0;
        for (int32_t y = 0; y < nav.height; ++y)
            for (int32_t x = 0; x < nav.width; ++x) {
                const uint32_t a = nav.At(x, y) >> 24;
                opaque += a == 255;
                clear += a == 0;
            }
        EXPECT_GT(opaque, 20) << c.id;
        EXPECT_GT(clear, 100) << c.id;
    }
    // The arrow's tip is on its hot spot.
    CImNav arrow(dynamic_cast<CImWidget*>(Entry(34)->widget)->GetImage(), nullptr);
    EXPECT_GT(arrow.At(3, 3) >> 24, 128u);
    EXPECT_EQ(arrow.At(0, 0) >> 24, 0u);
}

TEST_F(ShippedCursors, TheManagerShowsThemThroughTheBackdrop) {
    struct Case {
        const char* name;
        int32_t tool;
        float brushSize;
        int32_t alt;
        int32_t button;
        uint32_t shown;  // 0: no cursor widget shows
    };
    const Case cases[] = {
        {"a small brush gets the standard cursor", 4902, 10.0f, 0, 0, 34},
        {"or the alternative one", 4902, 10.0f, 1, 0, 41},
        {"move tool", 4910, 40.0f, 0, 0, 36},
        {"move tool while dragging hides it", 4910, 40.0f, 0, 1, 0},
        {"rotate tool", 4911, 40.0f, 0, 0, 37},
        {"zoom tool", 4912, 40.0f, 0, 0, 38},
        {"an outline hides the stock cursor", 4902, 40.0f, 0, 0, 0},
    };
    for (const Case& c : cases) {
        tool.toolId = c.tool;
        tool.brushSize = c.brushSize;
        manager.SetAltCursor(c.alt);
        host.buttonDown = c.button;
        Update();
        EXPECT_EQ(ShownId(), c.shown) << c.name;
        if (c.shown != 0) {
            // The hot spot sits on the mouse.
            const zCPoint hot = Entry(c.shown)->hotSpot;
            EXPECT_EQ(backdrop.cursorWidget->bounds.left, 100 - hot.x) << c.name;
            EXPECT_EQ(backdrop.cursorWidget->bounds.top, 80 - hot.y) << c.name;
            EXPECT_EQ(app.systemCursor, 0) << c.name;
        }
    }
}

TEST_F(ShippedCursors, LeavingTheViewAndNoAnswerGiveTheSystemCursorBack) {
    tool.brushSize = 10.0f;
    Update();
    ASSERT_EQ(ShownId(), 34u);
    manager.UpdateCursor(nullptr, nullptr, 0);
    EXPECT_EQ(ShownId(), 0u);
    EXPECT_EQ(app.systemCursor, 1);
    EXPECT_EQ(manager.currentId, -1);

    // Back over the view, then a query nobody answers (the canvas is gone): the cursor
    // widget is dropped.
    Update();
    ASSERT_EQ(ShownId(), 34u);
    manager.HandleMessage(kMsgCurrentCanvas, nullptr, 0, 1);
    Update();
    EXPECT_EQ(backdrop.cursorWidget, nullptr);
    EXPECT_EQ(app.systemCursor, 1);
    EXPECT_NE(Entry(34), nullptr);  // the list keeps it
}

TEST_F(ShippedCursors, ACaptureByAnotherWidgetLeavesTheCursorToIt) {
    tool.brushSize = 10.0f;
    Update();
    ASSERT_EQ(ShownId(), 34u);
    // Another widget holds the pointer: the manager shows no outline and no stock
    // cursor of its own, so the system cursor comes back.
    CWidget other;
    ASSERT_EQ(backdrop.PushCapture(&other), kSuccess);
    tool.brushSize = 40.0f;
    Update();
    EXPECT_EQ(manager.currentId, -1);
    EXPECT_EQ(backdrop.cursorWidget, nullptr);
    EXPECT_EQ(app.systemCursor, 1);
    backdrop.PopCapture();
    // The view's own capture is no capture by another.
    ASSERT_EQ(backdrop.PushCapture(&view), kSuccess);
    Update();
    EXPECT_EQ(manager.currentId, -2);
    EXPECT_EQ(app.systemCursor, 0);
    backdrop.PopCapture();
}
