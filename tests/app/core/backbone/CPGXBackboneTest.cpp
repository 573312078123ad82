/*
 * Checks the life of the backbone object: its defaults, the interfaces it registers for the engine
 * while it exists, and what creating a canvas builds. Creation starts the print session, then
 * makes the canvas, tools and renderer, and ends with the network start; the tests make individual
 * steps fail and look at what is left. Most tests use the installed fixture, whose root records
 * messages, while a few build a bare backbone on fake services. Engine creation is reached both by
 * message and by calling CreateCanvas directly.
 */
#include <gtest/gtest.h>

#include "app/paint/undo/CPaintUndo.h"
#include "app/tools/ToolMessages.h"
#include "app/tools/canvas/CToolCanvas.h"
#include "framework/platform/CAppBase.h"
#include "framework/platform/CPenInputState.h"
#include "tests/app/core/backbone/BackboneFixture.h"
#include "tests/support/RecordingUpdateService.h"

using backbonetest::Installed;

namespace {

// The order in which a canvas creation makes the tools, which is not numeric: 4913 stands where
// 4907 would be, and 4909 comes after 4912. Tests also rely on positions, with 4906, the eraser,
// at index 6.
const std::vector<int32_t> kBackboneToolOrder = {4900, 4901, 4902, 4903, 4904, 4905, 4906, 4913,
                                                  4908, 4910, 4911, 4912, 4909, 4914, 4915};

// A backbone whose canvas cannot be made.
class BackboneWithoutCanvas : public CPGXBackbone {
protected:
    // Overriding this hook takes CreateCanvas down its failure path without making memory run out.
    CCanvas* NewCanvas() override { return nullptr; }
};

}  // namespace

TEST(CPGXBackbone, StartsWithTheDefaultsAndServesTheEngineWhileItLives) {
    FakeAppServices app;
    {
        // The inner scope destroys the backbone before the last checks, which expect the global
        // lookups to give null again.
        CPGXBackbone backbone;
        EXPECT_EQ(backbone.GetColour(), 0xFF6060FFu);
        EXPECT_EQ(backbone.GetColourParam(), 0.0f);
        EXPECT_EQ(backbone.GetProject().width, 800);
        EXPECT_EQ(backbone.GetProject().height, 600);
        EXPECT_EQ(backbone.GetProject().resolution, 72.0f);
        EXPECT_EQ(backbone.GetProject().modified, 0);
        EXPECT_EQ(backbone.GetRenderer(), nullptr);
        EXPECT_EQ(backbone.GetCanvas(), nullptr);
        EXPECT_EQ(backbone.GetCurrentTool(), nullptr);
        EXPECT_TRUE(backbone.GetTools().empty());
        EXPECT_EQ(backbone.GetAutoUpdateCheck(), 1);
        EXPECT_EQ(backbone.GetRecentMaximum(), 5);
        EXPECT_EQ(backbone.GetRecentFiles().size, 0);
        EXPECT_EQ(backbone.GetMenuSwitch(), 1);

        EXPECT_EQ(GetPaintUndo(), static_cast<CPaintUndo*>(&backbone.GetUndoManager()));
        ASSERT_NE(GetToolHost(), nullptr);
        EXPECT_EQ(GetToolHost()->GetCurrentColour(), 0xFF6060FFu);
        // The host was already in use before this change, so the checks below show that it reads
        // the backbone's present colour and not a copy from start-up.
        backbone.SetColour(0xFF102030, 0.25f);
        EXPECT_EQ(GetToolHost()->GetCurrentColour(), 0xFF102030u);
        EXPECT_EQ(GetToolHost()->GetCurrentSheen(), 0.25f);
        ASSERT_NE(GetCanvasHost(), nullptr);
        EXPECT_EQ(GetCanvasHost()->CurrentTool(), nullptr);
    }
    EXPECT_EQ(GetPaintUndo(), nullptr);
    EXPECT_EQ(GetToolHost(), nullptr);
    EXPECT_EQ(GetCanvasHost(), nullptr);
}

TEST(CPGXBackbone, CreateToolMakesOnlyTheToolIds) {
    FakeAppServices app;
    CPGXBackbone backbone;
    // 4907 is the gap inside the range of tool ids; 4899 and 4916 lie just outside its ends, 4900
    // and 4915. A refused id must not leave an empty entry in the tool list.
    for (int32_t id : {4907, 4899, 4916, -1}) {
        EXPECT_EQ(backbone.CreateTool(id), nullptr) << id;
        EXPECT_TRUE(backbone.GetTools().empty()) << id;
    }
    CToolBase* pencil = backbone.CreateTool(4901);
    ASSERT_NE(pencil, nullptr);
    EXPECT_EQ(pencil->GetToolId(), 4901);
    ASSERT_EQ(backbone.GetTools().size(), 1u);
    // The returned pointer is a plain view of the tool; the backbone's list owns it.
    EXPECT_EQ(backbone.GetTools()[0].get(), pencil);
    EXPECT_EQ(backbone.FindTool(4901), pencil);
    EXPECT_EQ(backbone.FindTool(4900), nullptr);
}

TEST(CPGXBackbone, CreateCanvasMakesTheCanvasTheToolsAndTheRenderer) {
    Installed t;
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgCreateEngine, nullptr), kSuccess);
    CCanvas* canvas = t.backbone.GetCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_NE(dynamic_cast<CToolCanvas*>(canvas), nullptr) << "the canvas takes the pointer's presses";
    EXPECT_EQ(t.ToolIds(), kBackboneToolOrder);
    EXPECT_EQ(canvas->eraserTool, t.backbone.FindTool(4906));
    ASSERT_NE(t.backbone.GetRenderer(), nullptr);
    EXPECT_EQ(GetCanvasRenderer(), static_cast<CCanvasRenderer*>(t.backbone.GetRenderer()));
    // The stencils and the cursor hear of no canvas, then of the new one.
    std::vector<int64_t> told;
    // Other messages are recorded too, so just the current-canvas ones are picked out, in the
    // order they came.
    for (const RecordingTarget::Message& m : t.root.messages)
        if (m.id == kMsgCurrentCanvas) told.push_back(m.param);
    EXPECT_EQ(told, (std::vector<int64_t>{0, backbonetest::Address(canvas)}));
    EXPECT_TRUE(t.alert.shown.empty());
}

TEST(CPGXBackbone, ASecondCanvasAppendsASecondSetAndFindToolKeepsTheFirst) {
    Installed t;
    ASSERT_EQ(t.backbone.CreateCanvas(), kSuccess);
    std::vector<CToolBase*> first;
    // Raw pointers are enough here: when the list grows, its smart pointers move but the tools
    // they own stay where they are.
    for (const auto& tool : t.backbone.GetTools()) first.push_back(tool.get());
    ASSERT_EQ(t.backbone.CreateCanvas(), kSuccess);
    std::vector<int32_t> twice = kBackboneToolOrder;
    twice.insert(twice.end(), kBackboneToolOrder.begin(), kBackboneToolOrder.end());
    EXPECT_EQ(t.ToolIds(), twice);
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(t.backbone.FindTool(kBackboneToolOrder[i]), first[i]) << kBackboneToolOrder[i];
    // The new canvas has the new eraser.
    EXPECT_EQ(t.backbone.GetCanvas()->eraserTool, t.backbone.GetTools()[15 + 6].get());
}

TEST(CPGXBackbone, ACanvasThatCannotBeMadeIsReported) {
    FakeAppServices app;
    host::FakeAlert alert;
    // The print session is opened before the canvas is made, so a working fake printer is needed
    // to get as far as the canvas failure.
    host::FakePrint print;
    BackboneWithoutCanvas backbone;
    EXPECT_EQ(backbone.CreateCanvas(), kCreateObjectError);
    EXPECT_EQ(backbone.GetCanvas(), nullptr);
    EXPECT_TRUE(backbone.GetTools().empty());
    ASSERT_EQ(alert.shown.size(), 1u);
    EXPECT_NE(alert.shown[0].text.find("Failed to create the canvas object."), std::string::npos);
}

TEST(CPGXBackbone, CreateCanvasStartsThePrintSessionFirstAndReturnsItsFailure) {
    Installed t;
    t.print.openResult = 1;
    EXPECT_EQ(Send(MsgTo::kBackbone, kMsgCreateEngine, nullptr), kCreateObjectError);
    EXPECT_EQ(t.backbone.GetCanvas(), nullptr) << "nothing else is made";
    EXPECT_TRUE(t.backbone.GetTools().empty());
    EXPECT_FALSE(t.RootGot(kMsgCurrentCanvas));
    EXPECT_EQ(t.backbone.GetPrintManager().IsValid(), 0);

    // The same backbone is tried again: a failed start leaves nothing that blocks the next one,
    // and just one session is open at the end.
    t.print.openResult = 0;
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgCreateEngine, nullptr), kSuccess);
    EXPECT_NE(t.backbone.GetCanvas(), nullptr);
    EXPECT_EQ(t.backbone.GetPrintManager().IsValid(), 1);
    EXPECT_EQ(t.print.openSessions, 1);
}

TEST(CPGXBackbone, CreateCanvasEndsWithTheNetworkStart) {
    Installed t;
    RecordingUpdateService update;
    // A distinctive answer shows that CreateCanvas returns the network start's result unchanged as
    // its own.
    update.answer = 28;
    EXPECT_EQ(t.backbone.CreateCanvas(), 28);
    EXPECT_EQ(update.calls, (std::vector<std::string>{"InitNetworking"}));
}

TEST(CPGXBackbone, SelectRendererReplacesTheRenderer) {
    Installed t;
    ASSERT_EQ(t.backbone.CreateCanvas(), kSuccess);
    // Creating the canvas has already sent messages; clearing them ties the refresh found below to
    // SelectRenderer.
    t.root.messages.clear();
    ASSERT_EQ(t.backbone.SelectRenderer(), kSuccess);
    ASSERT_NE(t.backbone.GetRenderer(), nullptr);
    EXPECT_EQ(GetCanvasRenderer(), static_cast<CCanvasRenderer*>(t.backbone.GetRenderer()));
    EXPECT_EQ(GetLayerTransformPreview(), static_cast<CLayerTransformPreview*>(t.backbone.GetRenderer()));
    // The canvas is asked to render again.
    EXPECT_TRUE(t.RootGot(kMsgRefreshCanvas));
}

TEST(CPGXBackbone, TheToolHostReadsTheApplicationsPen) {
    Installed t;
    CStrokeSample sample(5.0f, 5.0f, 0.5f, 0.5f, 0.5f, 1);
    EXPECT_EQ(GetToolHost()->GetPressureSample(sample), 1) << "no pen input state: a mouse sample";
    // A mouse sample loses its position as well: x goes from 5 to 0, so a caller has to fill it in
    // after this call.
    EXPECT_EQ(sample.x, 0.0f);

    // From here on an application with a pen input state exists, and the same host, not rebuilt,
    // starts answering from it.
    CAppBase app;
    ASSERT_EQ(app.CreatePenInputState(), kSuccess);
    CPenSample pen;
    pen.x = 30.0f;
    pen.y = 40.0f;
    pen.pressure = 0.75f;
    pen.flag = 1;
    app.GetPenInputState()->SetSample(pen);
    EXPECT_EQ(GetToolHost()->GetPressureSample(sample), 0) << "a tablet sample";
    EXPECT_EQ(sample.x, 30.0f);
    EXPECT_EQ(sample.y, 40.0f);
    EXPECT_EQ(sample.tablet, 1);
    GetToolHost()->SetTrackingPress(1);
    EXPECT_EQ(app.GetPenInputState()->IsTrackingPress(), 1);

    // The mouse pressure is a global that outlives this test, so it is saved here and put back at
    // the end. Setting 3.0 is clamped to 1.0.
    const float kept = gMousePressure;
    GetToolHost()->SetMousePressure(3.0f);
    EXPECT_EQ(GetToolHost()->GetMousePressure(), 1.0f);
    SetGlobalFactorClamped01(kept);
}
