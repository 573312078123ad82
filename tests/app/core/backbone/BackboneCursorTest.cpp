// The backbone's hosts hand the stroke's outline updates and the canvas's outline
// drawing to the cursor manager the main backdrop installs.

#include <gtest/gtest.h>

#include "app/tools/ToolMessages.h"
#include "app/tools/base/ToolHost.h"
#include "app/tools/cursor/CKV2CursorManager.h"
#include "app/tools/cursor/CursorRoot.h"
#include "framework/imaging/image/CImNav.h"
#include "tests/app/core/backbone/BackboneFixture.h"

namespace backbonecursor {

// A root that asks the manager for the view's cursor and shows nothing.
class AskingCursorRoot : public CCursorRoot {
public:
    explicit AskingCursorRoot(CKV2CursorManager& m) : manager(m) {}
    void QueryCursor(zCCmdTarget*, int32_t* id) override { manager.AnswerCursorQuery(id); }
    int32_t IsCapturedByOther(zCCmdTarget*) override { return 0; }
    void SelectCursorById(int32_t) override {}
    void ShowCursor() override {}
    void HideCursor() override {}
    void DropCursorWidget() override {}
    int32_t IsWidgetCursorShown() override { return 0; }
    void HideWidgetCursor() override {}
    int32_t IsSystemCursorShown() override { return 1; }
    void ShowSystemCursor() override {}
    void HideSystemCursor() override {}
    CKV2CursorManager& manager;
};

}  // namespace backbonecursor

TEST(BackboneCursorTest, OutlineUpdatesAndDrawingReachTheInstalledManager) {
    backbonetest::Installed t;
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgCreateEngine, nullptr), kSuccess);
    ASSERT_EQ(t.NewDocument(96, 64), kSuccess);
    CCanvas& canvas = *t.backbone.GetCanvas();
    ASSERT_NE(canvas.viewPort, nullptr);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgToolChanged, nullptr, 4902), kSuccess);
    float size = 1.0f;
    Send(MsgTo::kBackbone, kMsgToolSize, nullptr, &size);

    CKV2CursorManager manager;
    manager.HandleMessage(kMsgCurrentCanvas, nullptr, reinterpret_cast<int64_t>(&canvas), 1);
    backbonecursor::AskingCursorRoot root(manager);
    CStrokeSample sample(40, 30, 0.5f, 1.0f, 0.0f, 0);
    {
        // Without an installed manager nothing happens.
        GetToolHost()->UpdateToolOutline(t.backbone.GetCurrentTool(), sample, 1);
        EXPECT_EQ(manager.currentId, -1);
    }
    zCServiceScope<CKV2CursorManager> installed{gCursorManager, &manager};
    zCServiceScope<CCursorRoot> rootInstalled{gCursorRoot, &root};
    t.view.invalidated.clear();
    GetToolHost()->UpdateToolOutline(t.backbone.GetCurrentTool(), sample, 1);
    EXPECT_EQ(manager.currentId, -2);
    EXPECT_EQ(manager.record.sample.corner, 4902);
    EXPECT_FALSE(t.view.invalidated.empty());

    CImage image(400, 300);
    CImNav(&image, nullptr).Fill(0xFF000000);
    GetCanvasHost()->DrawToolOutline(zCRect(0, 0, 400, 300), &image);
    EXPECT_EQ(manager.drawn, 1);
}

// A tool picked while the pointer rests over the view takes over the old tool's place
// there, so that its outline stands where the old one did; before the pointer came, the
// new tool waits for it as well.
TEST(BackboneCursorTest, APickedToolTakesOverThePointersPlaceOnTheView) {
    backbonetest::Installed t;
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgCreateEngine, nullptr), kSuccess);
    ASSERT_EQ(t.NewDocument(96, 64), kSuccess);
    CCanvas& canvas = *t.backbone.GetCanvas();
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgToolChanged, nullptr, 4902), kSuccess);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgToolChanged, nullptr, 4903), kSuccess);
    EXPECT_EQ(t.backbone.GetCurrentTool()->trackCanvas, nullptr) << "placed before the pointer came";

    CStrokeSample hover(40, 30, 0.0f, 1.0f, 0.0f, 0);
    ASSERT_EQ(t.backbone.GetCurrentTool()->TrackPointer(&canvas, hover), kSuccess);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgToolChanged, nullptr, 4915), kSuccess);
    CToolBase* roller = t.backbone.GetCurrentTool();
    ASSERT_EQ(roller->GetToolId(), 4915);
    EXPECT_EQ(roller->trackCanvas, static_cast<const CStrokeCanvas*>(&canvas));
    EXPECT_FLOAT_EQ(roller->currentTrack.sample.x, 40.0f);
    EXPECT_FLOAT_EQ(roller->currentTrack.sample.y, 30.0f);
}
