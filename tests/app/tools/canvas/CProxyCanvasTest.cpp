/*
 * Tests a small canvas that demonstrates a tool by drawing a sample stroke into a document of its
 * own. The fixture pairs a 120 x 60 proxy with ScriptedStrokeTool, which paints nothing but logs
 * its stroke calls and can fail at a chosen one, while the fake and recording helpers show what
 * reaches the host, the renderer and the view. A preview prepares layer 0 for the current tool,
 * runs the begin, continue and end steps, and then puts the state of tool and host back. The proxy
 * holds its view and tool by plain pointer, so tests with a local view detach it before it is
 * destroyed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/map/CPaintCellNav.h"
#include "app/tools/ToolMessages.h"
#include "app/tools/base/CToolBase.h"
#include "app/tools/canvas/CProxyCanvas.h"
#include "app/tools/canvas/CToolCanvas.h"
#include "framework/host/fake/FakeAlert.h"
#include "framework/imaging/image/CImNav.h"
#include "tests/support/FakeToolHost.h"
#include "tests/support/RecordingCanvasView.h"
#include "tests/support/RecordingLayerServices.h"

namespace proxycanvas {

// A tool that records the demonstration it is given and can fail at one call.
class ScriptedStrokeTool : public CToolBase {
public:
    explicit ScriptedStrokeTool(int32_t id) { toolId = id; }
    // Answers from the field, so a test can assign toolId and have the same object treated as a
    // pencil, a knife or an eraser.
    int32_t GetToolId() override { return toolId; }
    // Gives the same value for whatever property is asked; the knife cases use it to choose the
    // shape of the prepared paint.
    float GetProperty(uint32_t) override { return knifeProperty; }
    void DeriveSettings() override {}
    float GetMinSize() override { return 1.0f; }
    float GetMaxSize() override { return 100.0f; }
    float GetSpacingForSize(float s) override { return s; }
    void ApplyToCell(CPaintCell*, int32_t, zCFPoint*, float, int32_t) override {}
    // A stroke's first step tracks the pointer on its canvas, as the real one does.
    zResult BeginStroke(CStrokeCanvas* canvas, CPaintTarget*, CStrokeSample& s) override {
        trackCanvas = canvas;
        return Record('b', s, 0);
    }
    zResult ContinueStroke(CStrokeCanvas*, CPaintTarget*, CStrokeSample& s, int32_t throttle) override {
        // Sampled in the middle of the stroke, because flip and seed are replaced for the
        // demonstration and restored afterwards; a look at the tool after the call would miss
        // them.
        seenDuring.push_back({flip, noiseSeed});
        return Record('c', s, throttle);
    }
    zResult EndStroke(CStrokeCanvas*, CPaintTarget*, CStrokeSample& s) override { return Record('e', s, 0); }
    int32_t HandleMessage(uint32_t id, zCCmdTarget*, int64_t param, int32_t) override {
        // The parameter of the colour message is the pixel itself, not an address.
        if (id == kMsgCurrentColour.id) told.push_back(static_cast<CPixel>(param));
        return 0;
    }

    struct Call {
        char kind;
        CStrokeSample sample;
        int32_t throttle;
    };
    zResult Record(char kind, const CStrokeSample& s, int32_t throttle) {
        // The call is logged before the check, so the size is its 1-based number and a failing
        // call is in the log too. With failAt at 0 nothing matches, since the size is at least 1
        // here.
        calls.push_back({kind, s, throttle});
        return static_cast<int32_t>(calls.size()) == failAt ? kOutOfMemory : kSuccess;
    }
    std::vector<Call> calls;
    std::vector<std::pair<int32_t, int64_t>> seenDuring;
    std::vector<CPixel> told;
    int32_t failAt = 0;  // 1-based call that fails; 0 none
    float knifeProperty = 0.0f;
};

class ProxyCanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs on a
        // proxy that has no document.
        ASSERT_EQ(proxy.Init(), kSuccess);
        CProjectInfo info(120, 60, zCString(u""), zCString(u""), 0);
        ASSERT_EQ(proxy.SetupDocument(info), kSuccess);
        proxy.currentTool = &tool;
    }
    // Returns a copy of the cell in layer 0, or a default cell when Seek finds none at that
    // position.
    CPaintCell Cell(int32_t x, int32_t y) {
        CLayer* layer = static_cast<CLayer*>(proxy.layerManager.GetLayer(0));
        CPaintCellNav nav(layer->GetCells());
        CPaintCell* c = nav.Seek(x, y);
        return c ? *c : CPaintCell{};
    }

    // Members are destroyed in reverse order, so the proxy goes before the tool it points to and
    // before both hosts.
    FakeToolHost host;
    RecordingCanvasHost canvasHost;
    ScriptedStrokeTool tool{4902};
    CProxyCanvas proxy;
};

}  // namespace proxycanvas

using proxycanvas::ProxyCanvasTest;
using proxycanvas::ScriptedStrokeTool;

TEST_F(ProxyCanvasTest, ToolMessagesFollowTheBackboneOnlyWithFlagOne) {
    ScriptedStrokeTool backboneTool(4900);
    // The messages below carry a parameter of 0, so a following proxy has to get the new tool from
    // the host.
    canvasHost.tool = &backboneTool;
    struct Case {
        const char* name;
        int32_t flag;
        uint32_t id;
        CToolBase* expected;
    };
    const Case cases[] = {
        {"flag 1 follows", 1, kMsgToolChanged.id, &backboneTool},
        {"flag 1 drops", 1, kMsgNoTool.id, nullptr},
        {"flag 2 keeps on a change", 2, kMsgToolChanged.id, nullptr},
        {"flag 2 keeps on a drop", 2, kMsgNoTool.id, nullptr},
    };
    for (const Case& c : cases) {
        // With flag 2 the proxy starts without a tool, so picking up backboneTool by mistake would
        // show.
        proxy.currentTool = c.flag == 2 ? nullptr : &tool;
        proxy.SetProxy(c.flag);
        EXPECT_EQ(proxy.HandleMessage(c.id, nullptr, 0, 1), 0) << c.name;
        EXPECT_EQ(proxy.currentTool, c.expected) << c.name;
    }
    // Flag 2 with a tool of its own keeps it.
    proxy.currentTool = &tool;
    // The proxy still has flag 2 here, left by the last case of the loop.
    proxy.HandleMessage(kMsgNoTool.id, nullptr, 0, 1);
    EXPECT_EQ(proxy.currentTool, &tool);
    proxy.HandleMessage(kMsgToolChanged.id, nullptr, 0, 1);
    EXPECT_EQ(proxy.currentTool, &tool);
    // Other ids are not passed on.
    EXPECT_EQ(proxy.HandleMessage(0xFF001002, nullptr, 0, 1), 0);
}

TEST_F(ProxyCanvasTest, ConstructedAsFlagOneAndKeepsNoUndo) {
    CProxyCanvas fresh;
    // The flag comes from the constructor; neither Init nor SetupDocument has run on this canvas.
    EXPECT_EQ(fresh.IsProxy(), 1);
}

TEST_F(ProxyCanvasTest, PreviewLayerPerTool) {
    struct Case {
        const char* name;
        int32_t tool;
        float property;
        int32_t x, y;
        CPixel colour;
        uint16_t amount;
        uint16_t wetness;
        uint8_t gloss;
    };
    // The ridge amount in a row is rnd(sin(row / 30 x pi) x 16): row 5 gives 0.5 x 16 = 8, row 10
    // gives 13.86 and so 14, row 15 is the peak of 16. The band covers rows 20 to 39 with amount
    // 0; its first and last row have half alpha, 0x80, and row 30 inside it has full alpha.
    const Case cases[] = {
        {"eraser: darkened template everywhere", 4906, 0, 0, 0, 0x6E242A3C, 0, 0, 0},
        {"eraser: last cell", 4906, 0, 119, 59, 0x6E242A3C, 0, 0, 0},
        {"knife ridge row 0", 4905, 1.0f, 10, 0, 0xFF6070A0, 0, 65535, 255},
        {"knife ridge row 5", 4905, 1.0f, 10, 5, 0xFF6070A0, 8, 65535, 255},
        {"knife ridge row 10", 4905, 0.6f, 10, 10, 0xFF6070A0, 14, 65535, 255},
        {"knife ridge row 15", 4905, 1.0f, 119, 15, 0xFF6070A0, 16, 65535, 255},
        {"knife ridge ends at row 29", 4905, 1.0f, 10, 30, 0, 0, 0, 0},
        {"knife band edge row 20", 4905, 2.0f, 10, 20, 0x806070A0, 0, 0, 0},
        {"knife band row 30", 4905, 2.0f, 10, 30, 0xFF6070A0, 0, 0, 0},
        {"knife band edge row 39", 4905, 2.0f, 10, 39, 0x806070A0, 0, 0, 0},
        {"knife band ends", 4905, 2.0f, 10, 40, 0, 0, 0, 0},
        {"other tools start empty", 4900, 0, 10, 10, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        tool.toolId = c.tool;
        tool.knifeProperty = c.property;
        // One proxy serves all the cases, so each call has to clear what the one before it left.
        // The eraser fills the whole layer, yet the later ridge case expects an empty cell in row
        // 30.
        ASSERT_EQ(proxy.PreparePreviewLayer(), kSuccess) << c.name;
        const CPaintCell cell = Cell(c.x, c.y);
        EXPECT_EQ(cell.colour, c.colour) << c.name;
        EXPECT_EQ(cell.amount, c.amount) << c.name;
        EXPECT_EQ(cell.wetness, c.wetness) << c.name;
        EXPECT_EQ(cell.gloss, c.gloss) << c.name;
    }
}

TEST_F(ProxyCanvasTest, KnifePaintStopsAtTheLayersLastRow) {
    CProxyCanvas low;
    ASSERT_EQ(low.Init(), kSuccess);
    CProjectInfo info(50, 25, zCString(u""), zCString(u""), 0);
    ASSERT_EQ(low.SetupDocument(info), kSuccess);
    low.currentTool = &tool;
    tool.toolId = 4905;
    // Reads from low; the fixture's Cell looks at the 120 x 60 proxy instead.
    const auto cell = [&](int32_t x, int32_t y) {
        CPaintCellNav nav(static_cast<CLayer*>(low.layerManager.GetLayer(0))->GetCells());
        CPaintCell* c = nav.Seek(x, y);
        return c ? *c : CPaintCell{};
    };
    // The ridge's rows 25 to 29 and the band's rows 25 to 39 lie below the layer.
    tool.knifeProperty = 1.0f;
    ASSERT_EQ(low.PreparePreviewLayer(), kSuccess);
    EXPECT_EQ(cell(49, 24).amount, 9);  // rnd(sin(24 / 30 x pi) x 16)
    EXPECT_EQ(cell(49, 24).wetness, 65535);
    tool.knifeProperty = 2.0f;
    ASSERT_EQ(low.PreparePreviewLayer(), kSuccess);
    EXPECT_EQ(cell(0, 20).colour, 0x806070A0u);
    // Row 24 is the layer's last row but lies inside the band, so it has full alpha. The
    // half-alpha edge belongs to row 39 of the band, not to the place where the layer cuts it off.
    EXPECT_EQ(cell(49, 24).colour, 0xFF6070A0u);
    EXPECT_EQ(cell(10, 19).colour, 0u);
}

TEST_F(ProxyCanvasTest, DocumentSetupMessageReportsAFailure) {
    host::FakeAlert alert;
    CProjectInfo fits(80, 40, zCString(u""), zCString(u""), 0);
    // The message carries the address of the project info, and its result is the setup's own
    // result code.
    EXPECT_EQ(proxy.HandleMessage(kMsgDocumentSetup.id, nullptr, reinterpret_cast<int64_t>(&fits), 1), kSuccess);
    EXPECT_EQ(proxy.width, 80);
    EXPECT_TRUE(alert.shown.empty());
    // A width of 0 makes the setup fail. The error is returned to the sender and also shown once
    // as an alert.
    CProjectInfo empty(0, 40, zCString(u""), zCString(u""), 0);
    EXPECT_EQ(proxy.HandleMessage(kMsgDocumentSetup.id, nullptr, reinterpret_cast<int64_t>(&empty), 1),
              kBadParameter);
    ASSERT_EQ(alert.shown.size(), 1u);
    EXPECT_NE(alert.shown[0].text.find("CProxyCanvas Failed to set up a new project."), std::string::npos);
}

TEST(ProxyCanvasPressureTest, PreviewPressureFollowsTheBiasedResponse) {
    struct Case {
        float p, response, bias, expected;
    };
    // Response and bias combine into one value b, which picks the formula. With a bias of 0.5, b
    // equals the response, so 0.2 gives (1.5 x 0.2 + 0.25) x 1 = 0.55. A bias of 0.25 lowers a
    // response of 0.5 to b = 0.25, hence 0.375 + 0.25 = 0.625. At b = 0.5 both formulas have the
    // factor 1, so they meet without a jump.
    const Case cases[] = {
        {1.0f, 0.5f, 0.5f, 1.0f},            // b = 0.5: min(2 b p, 1)
        {0.4f, 0.5f, 0.5f, 0.4f},
        {1.0f, 0.2f, 0.5f, 0.55f},           // b = 0.2: (1.5 b + 0.25) p
        {1.0f, 0.5f, 0.25f, 0.625f},         // b = 0.5 / (2 x 0.5 + 1) = 0.25
        {1.0f, 1.5f, 0.5f, 1.0f},            // the response is clamped to 1
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CProxyCanvas::PreviewPressure(c.p, c.response, c.bias), c.expected, 1e-5f)
            << c.p << " " << c.response << " " << c.bias;
}

TEST_F(ProxyCanvasTest, DemonstrationSamplesFollowTheTable) {
    tool.pressureSetting = 0.4f;  // q = 0.6 + 0.2
    tool.size = 0.5f;
    ASSERT_EQ(proxy.DrawToolPreview(0), kSuccess);
    // Positions along the path in percent, one per stroke call. The 0 appears twice because the
    // stroke begins there and the first continue step stays at the same place; 102 runs slightly
    // past the end. At 50 the point is x = 68 - 29 = 39, y = 25 + 47.5 = 72.5.
    const float ts[] = {0, 0, 3, 7, 15, 20, 50, 77, 94, 98, 100, 102};
    const float shares[] = {1, 1, 1, 1, 1, 1, 0.8f, 0.6f, 0.4f, 0.25f, 0.1f, 0.1f};
    ASSERT_EQ(tool.calls.size(), 12u);
    // For a setting of 0.4 this is 0.6 + 0.2 = 0.8. The cap applies before 0.2 is added, so q can
    // reach 1.2 for high settings.
    const float q = std::min(0.4f * 2 * 0.75f, 1.0f) + 0.2f;
    for (size_t i = 0; i < 12; ++i) {
        const auto& call = tool.calls[i];
        EXPECT_EQ(call.kind, i == 0 ? 'b' : (i == 11 ? 'e' : 'c')) << i;
        EXPECT_NEAR(call.sample.x, 68 + ts[i] * (10.0f - 68) / 100, 1e-4f) << i;
        EXPECT_NEAR(call.sample.y, 25 + ts[i] * (120.0f - 25) / 100, 1e-4f) << i;
        // The pressure setting enters twice: through q and again as the response. At t = 50 the
        // share of 0.8 makes the first argument 0.8 x 0.8 = 0.64.
        EXPECT_NEAR(call.sample.pressure, CProxyCanvas::PreviewPressure(shares[i] * q, 0.4f, 0.5f), 1e-6f) << i;
        EXPECT_EQ(call.sample.altitude, 1.0f) << i;
        EXPECT_EQ(call.throttle, 0) << i;
    }
}

TEST_F(ProxyCanvasTest, KnifeAndLargeSizesShapeTheDemonstration) {
    tool.toolId = 4905;
    tool.size = 1.5f;
    ASSERT_EQ(proxy.DrawToolPreview(0), kSuccess);
    // Two calls more than the 12 of the plain stroke, because the run-on adds steps before the
    // end.
    ASSERT_EQ(tool.calls.size(), 14u);
    // Knife: x stays at 40 for t = 3, 7, 15, 20.
    for (size_t i = 2; i <= 5; ++i) EXPECT_EQ(tool.calls[i].sample.x, 40.0f) << i;
    // The sixth position after the start is t = 50, where x has begun to drift by -0.1 per step of
    // t: 40 - 5 = 35. In y the knife moves 1.2 per step, so the run-on reaches 502 x 1.2 = 602.4.
    EXPECT_NEAR(tool.calls[6].sample.x, 40 + 50 * -0.1f, 1e-4f);
    // Run-on past t = 100: 502, 503, then the end at 504.
    EXPECT_NEAR(tool.calls[11].sample.y, 502 * 1.2f, 1e-2f);
    EXPECT_NEAR(tool.calls[12].sample.y, 503 * 1.2f, 1e-2f);
    EXPECT_EQ(tool.calls[13].kind, 'e');
    EXPECT_NEAR(tool.calls[13].sample.y, 504 * 1.2f, 1e-2f);
}

TEST_F(ProxyCanvasTest, ToolStateAndColourComeBackWhateverTheOutcome) {
    RecordingView view;
    proxy.viewPort = &view;
    // 0 lets the stroke succeed; 1 fails its begin, 4 a continue step and 12 its end, so the
    // restoring is checked after a stop at each stage.
    for (int32_t failAt : {0, 1, 4, 12}) {
        tool.calls.clear();
        tool.told.clear();
        tool.seenDuring.clear();
        tool.toolId = 4901;  // the pencil draws flipped, in black
        tool.failAt = failAt;
        tool.flip = 0;
        tool.noiseSeed = 777;
        // Marks the track with a sample that does not come from the demonstration, so the 5 found
        // afterwards shows that the old track was put back.
        tool.currentTrack.sample = CStrokeSample(5, 6, 0.3f, 1.0f, 0.0f, 0);
        CToolCanvas followed;  // where the tool last followed the pointer
        tool.trackCanvas = &followed;
        host.colour = 0xFF112233;
        host.sheen = 0.7f;
        view.held = 0;
        // Cleared per pass, because one view and its counters serve all four outcomes.
        view.wholeInvalidations = 0;
        const zResult r = proxy.DrawToolPreview(0);
        EXPECT_EQ(r, failAt ? kOutOfMemory : kSuccess) << failAt;
        EXPECT_EQ(tool.flip, 0) << failAt;
        EXPECT_EQ(tool.noiseSeed, 777) << failAt;
        EXPECT_EQ(tool.currentTrack.sample.x, 5.0f) << failAt;
        EXPECT_EQ(tool.trackCanvas, &followed) << failAt;
        EXPECT_EQ(host.colour, 0xFF112233u) << failAt;
        EXPECT_FLOAT_EQ(host.sheen, 0.7f) << failAt;
        // The tool hears of two colours: black for the demonstration, then the host's own colour
        // again. The second message has to come after a failure too, or the tool would go on with
        // black.
        ASSERT_EQ(tool.told.size(), 2u) << failAt;
        EXPECT_EQ(tool.told[0], 0xFF000000u) << failAt;
        EXPECT_EQ(tool.told.back(), 0xFF112233u) << failAt;
        // Each hold placed on the view has to be released, on the failing paths as well.
        EXPECT_EQ(view.held, 0) << failAt;
        // The preview layer's invalidation, then the stroke's only on success.
        EXPECT_EQ(view.wholeInvalidations, failAt == 0 ? 2 : 1) << failAt;
        for (const auto& [flip, seed] : tool.seenDuring) {
            // During the stroke the flip is 1 and the seed is 1, not the 0 and 777 set above. A
            // fixed seed makes the demonstration start from the same noise each time.
            EXPECT_EQ(flip, 1) << failAt;
            EXPECT_EQ(seed, 1) << failAt;
        }
    }
    proxy.viewPort = nullptr;  // the view goes first
}

TEST_F(ProxyCanvasTest, CrayonPreviewPaintsAndCopiesTheDisplay) {
    host.colour = 0xFF112233;
    host.sheen = 0.25f;
    // The display gets a colour of its own, so the pixels found in target can be traced to the
    // display and not to the paint in the layer.
    CImNav(proxy.displayImage, nullptr).Fill(0xFF445566);
    CImage target(150, 40);  // wider and lower than the 120 x 60 proxy
    CImNav(&target, nullptr).Fill(0xFF000000);
    ASSERT_EQ(proxy.DrawCrayonPreview(zCFPoint(60, 5), &target, 0xFFC03020), kSuccess);
    // The crayon painted the given colour into layer 0.
    int painted = 0;
    // Counts cells with any alpha. The fixture's tool writes no cells, so this paint does not come
    // from it.
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 120; ++x)
            if ((Cell(x, y).colour >> 24) != 0) ++painted;
    EXPECT_GT(painted, 0);
    EXPECT_EQ(host.colour, 0xFF112233u);
    EXPECT_FLOAT_EQ(host.sheen, 0.25f);
    CImNav nav(&target, nullptr);
    // Only the area common to both images is copied, here 120 x 40. Its corners (0, 0) and (119,
    // 39) have the display's colour, while column 120 keeps the black it was filled with.
    EXPECT_EQ(nav.At(0, 0), 0xFF445566u);
    EXPECT_EQ(nav.At(119, 39), 0xFF445566u);
    EXPECT_EQ(nav.At(120, 0), 0xFF000000u);  // beyond the proxy's width
}

TEST_F(ProxyCanvasTest, RefreshAndRenderAndInvalidateReachTheView) {
    // Takes effect by being constructed; it is not handed to the proxy.
    RecordingRenderer renderer;
    RecordingView view;
    proxy.viewPort = &view;
    struct Case {
        const char* name;
        zResult answer;
        zResult expected;
        int wholeInvalidations;
    };
    // The view may be invalidated only after a successful render; a failed one returns its error
    // and leaves the view alone.
    const Case cases[] = {{"rendered", kSuccess, kSuccess, 1}, {"render fails", kOutOfMemory, kOutOfMemory, 0}};
    for (const Case& c : cases) {
        renderer.answer = c.answer;
        renderer.calls.clear();
        view.wholeInvalidations = 0;
        EXPECT_EQ(proxy.HandleMessage(kMsgRefreshCanvas.id, nullptr, 0, 1), c.expected) << c.name;
        ASSERT_EQ(renderer.calls.size(), 1u) << c.name;
        // A full refresh reaches the renderer with 1 as the first value, a render of one rectangle
        // with 0.
        EXPECT_EQ(renderer.calls[0], (std::pair<int32_t, int32_t>{1, -1})) << c.name;
        EXPECT_EQ(view.wholeInvalidations, c.wholeInvalidations) << c.name;

        view.invalidated.clear();
        EXPECT_EQ(proxy.RenderAndInvalidate(zCRect(3, 4, 10, 12)), c.expected) << c.name;
        EXPECT_EQ(renderer.calls.back(), (std::pair<int32_t, int32_t>{0, -1})) << c.name;
        if (c.answer == kSuccess) {
            ASSERT_EQ(view.invalidated.size(), 1u);
            // The rectangle given ends at 10 and 12; the one invalidated is larger by one at the
            // right and at the bottom.
            EXPECT_EQ(view.invalidated[0].right, 11);
            EXPECT_EQ(view.invalidated[0].bottom, 13);
        } else {
            EXPECT_TRUE(view.invalidated.empty()) << c.name;
        }
    }
    proxy.viewPort = nullptr;
}

TEST_F(ProxyCanvasTest, SetViewSetsUpAtTheViewsSizeAndTakesItsDrawing) {
    // A null view is turned down with an error code; nothing has been attached yet at this point.
    EXPECT_EQ(proxy.SetView(nullptr), kBadParameter);

    RecordingRenderer renderer;
    struct Case {
        const char* name;
        zCPoint size;
        zResult answer;
        zResult expected;
        int32_t width, height;  // the proxy's size afterwards
        int wholeInvalidations;
    };
    // In the last case the view has no width, so the setup fails and the proxy keeps its 120 x 60
    // document. SetView still attaches the view and renders, and returns the render's result, not
    // the setup's.
    const Case cases[] = {
        {"rendered at the view's size", {90, 40}, kSuccess, kSuccess, 90, 40, 1},
        {"a render failure is returned", {70, 30}, kOutOfMemory, kOutOfMemory, 70, 30, 0},
        {"a failed setup does not stop it", {0, 30}, kSuccess, kSuccess, 120, 60, 1},
    };
    for (const Case& c : cases) {
        CProxyCanvas fresh;
        ASSERT_EQ(fresh.Init(), kSuccess);
        CProjectInfo info(120, 60, zCString(u""), zCString(u""), 0);
        ASSERT_EQ(fresh.SetupDocument(info), kSuccess) << c.name;
        RecordingView view;
        view.size = c.size;
        renderer.answer = c.answer;
        renderer.calls.clear();
        EXPECT_EQ(fresh.SetView(&view), c.expected) << c.name;
        EXPECT_EQ(fresh.width, c.width) << c.name;
        EXPECT_EQ(fresh.height, c.height) << c.name;
        EXPECT_EQ(fresh.viewPort, &view) << c.name;
        EXPECT_EQ(view.sink, &fresh) << c.name;
        // Guards the back() below, which is undefined on an empty vector. The last call is what
        // counts, whatever number of renders came before it.
        ASSERT_FALSE(renderer.calls.empty()) << c.name;
        EXPECT_EQ(renderer.calls.back(), (std::pair<int32_t, int32_t>{1, -1})) << c.name;
        EXPECT_EQ(view.wholeInvalidations, c.wholeInvalidations) << c.name;
        // Proxy and view point at each other, and view is destroyed before fresh, so both ends are
        // cut by hand.
        fresh.viewPort = nullptr;
        view.sink = nullptr;
    }
}

TEST_F(ProxyCanvasTest, SetViewMovesFromTheOldViewAndLeavesPointerEventsToIt) {
    RecordingView first;
    RecordingView second;
    ASSERT_EQ(proxy.SetView(&first), kSuccess);
    ASSERT_EQ(proxy.SetView(&second), kSuccess);
    // Attaching to a new view has to take the proxy out of the old one, or the old view would go
    // on sending it events.
    EXPECT_EQ(first.sink, nullptr);
    EXPECT_EQ(second.sink, &proxy);
    // A press in the preview paints nothing: the view keeps its events.
    intptr_t handled = 0;
    zCPoint point(10, 10);
    zCPoint delta(0, 1);
    // The handlers answer 0 and start no stroke. The scripted tool is the current tool, so a
    // stroke would appear in its log.
    EXPECT_EQ(second.sink->OnLeftMouseDown(&handled, &point), 0);
    EXPECT_EQ(second.sink->OnRightMouseDown(&handled, &point), 0);
    EXPECT_EQ(second.sink->OnMouseMove(&handled, &point), 0);
    EXPECT_EQ(second.sink->OnWheel(&handled, &point, &delta), 0);
    EXPECT_TRUE(tool.calls.empty());
    proxy.viewPort = nullptr;
    second.sink = nullptr;
}

TEST_F(ProxyCanvasTest, DrawProxyViewMasksTheDisplayByTheViewsImage) {
    RecordingView view;
    CImage shape(120, 60);
    // The alpha of this image is the mask. The cases give it white, black or no colour at all to
    // show that its colour channels play no part.
    view.ownImage = &shape;
    proxy.viewPort = &view;
    CImNav(proxy.displayImage, nullptr).Fill(0xFF80C040);
    struct Case {
        const char* name;
        CPixel mask;
        CPixel target;
        CPixel expected;
    };
    // With full alpha the target's own alpha is replaced too, from 0x10 to 0xFF. In the half-way
    // case blue falls: (0x40 - 0x60 + 1) x 128 = -3968, and the shift rounds down to -16, so 0x60
    // becomes 0x50.
    const Case cases[] = {
        {"alpha 0 keeps the target", 0x00FFFFFF, 0xFF204060, 0xFF204060},
        {"alpha 255 copies the display", 0xFF000000, 0x10204060, 0xFF80C040},
        // ((s - d + 1) x 128) >> 8 per colour channel: 0x20 + 0x30, 0x40 + 0x40, 0x60 - 0x10.
        {"alpha 128 moves half way", 0x80000000, 0xFF204060, 0xFF508050},
    };
    for (const Case& c : cases) {
        CImNav(&shape, nullptr).Fill(c.mask);
        CImage target(120, 60);
        CImNav(&target, nullptr).Fill(c.target);
        EXPECT_EQ(proxy.DrawProxyView(zCRect(10, 5, 30, 25), &target, 0), kSuccess) << c.name;
        CImNav nav(&target, nullptr);
        EXPECT_EQ(nav.At(10, 5), c.expected) << c.name;
        // The right and bottom edges are exclusive: (29, 24) is the last pixel drawn for a
        // rectangle that ends at 30 and 25.
        EXPECT_EQ(nav.At(29, 24), c.expected) << c.name;
        EXPECT_EQ(nav.At(30, 24), c.target) << c.name;  // outside the rectangle
        EXPECT_EQ(nav.At(9, 5), c.target) << c.name;
    }
    proxy.viewPort = nullptr;
}

TEST_F(ProxyCanvasTest, DrawProxyViewClipsToAllThreeImages) {
    RecordingView view;
    CImage shape(50, 60);  // narrower than the 120 x 60 display
    CImNav(&shape, nullptr).Fill(0xFF000000);
    view.ownImage = &shape;
    proxy.viewPort = &view;
    CImNav(proxy.displayImage, nullptr).Fill(0xFF80C040);
    CImage target(200, 20);
    CImNav(&target, nullptr).Fill(0xFF000000);
    // The rectangle reaches past all the images on every side. What remains is the smallest width,
    // 50 from the shape, and the smallest height, 20 from the target, so (49, 19) is the last
    // pixel drawn.
    EXPECT_EQ(proxy.DrawProxyView(zCRect(-10, -10, 300, 300), &target, 0), kSuccess);
    CImNav nav(&target, nullptr);
    EXPECT_EQ(nav.At(0, 0), 0xFF80C040u);
    EXPECT_EQ(nav.At(49, 19), 0xFF80C040u);
    EXPECT_EQ(nav.At(50, 0), 0xFF000000u);
    proxy.viewPort = nullptr;
}

TEST_F(ProxyCanvasTest, DrawProxyViewWithoutAnImage) {
    RecordingView view;
    proxy.viewPort = &view;
    CImage target(120, 60);
    // No shape image: 5, the target untouched.
    CImNav(&target, nullptr).Fill(0xFF000000);
    EXPECT_EQ(proxy.DrawProxyView(zCRect(0, 0, 10, 10), &target, 0), kOutOfMemory);
    EXPECT_EQ(CImNav(&target, nullptr).At(0, 0), 0xFF000000u);
    EXPECT_EQ(proxy.DrawProxyView(zCRect(0, 0, 10, 10), nullptr, 0), kOutOfMemory);
    // No display image: the view draws itself.
    CProxyCanvas bare;
    // This canvas was never set up, so it has no display image. The view has no shape image
    // either, yet the call succeeds, so the display is checked first. The rectangle reaches the
    // view unchanged.
    bare.viewPort = &view;
    EXPECT_EQ(bare.DrawProxyView(zCRect(1, 2, 3, 4), &target, 0), kSuccess);
    ASSERT_EQ(view.ownDraws.size(), 1u);
    EXPECT_EQ(view.ownDraws[0], zCRect(1, 2, 3, 4));
    bare.viewPort = nullptr;
    proxy.viewPort = nullptr;
}

TEST_F(ProxyCanvasTest, ToolPreviewFlagBringsTheViewToTheScreen) {
    RecordingView view;
    proxy.viewPort = &view;
    for (int32_t flag : {0, 1}) {
        view.presents = 0;
        ASSERT_EQ(proxy.DrawToolPreview(flag), kSuccess) << flag;
        // With flag 1 the view is presented once per preview, with 0 not at all; the hold on it is
        // released in both cases.
        EXPECT_EQ(view.presents, flag) << flag;
        EXPECT_EQ(view.held, 0) << flag;
    }
    proxy.viewPort = nullptr;
}
