/*
 * Checks how CToolCanvas turns mouse, pen and wheel input into strokes, view drags, layer
 * transforms and colour picks. A press runs its whole gesture before it returns, reading samples
 * or positions scripted in the fake host. The tests then look at what is left behind: the canvas's
 * fields, the hash of the map, the undo state, and what the root, the backbone and the host
 * recorded. The scripts are read through nextSample and nextPosition and the records pile up, so a
 * test that presses more than once has to rewind and clear what it uses again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/tools/ToolMessages.h"
#include "app/tools/canvas/CToolCanvas.h"
#include "app/tools/oil/COilPaintNew.h"
#include "app/tools/view/CViewTools.h"
#include "tests/support/FakeToolHost.h"
#include "tests/support/PaintHarness.h"
#include "tests/support/RecordingCanvasView.h"

namespace toolcanvas {

using paintharness::Line;

// Mouse samples (tablet flag 0) along a line, in window coordinates.
inline std::vector<CStrokeSample> MouseLine(float x0, float y0, float x1, float y1, int32_t n) {
    // The pressures are left at 0, so a pressure seen later for these samples was made by the
    // canvas from the mouse pressure setting and the host's bias.
    std::vector<CStrokeSample> out = Line(x0, y0, x1, y1, n, 0.0f, 0.0f);
    for (CStrokeSample& s : out) s.tablet = 0;
    return out;
}

// Compares whole strings, arguments included, so "cursor 34" is not found by asking for "cursor
// 41".
inline bool Has(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

inline int CountId(const std::vector<uint32_t>& ids, uint32_t id) {
    return static_cast<int>(std::count(ids.begin(), ids.end(), id));
}

// An oil brush whose stroke fails on its second continued sample.
class FailingOilBrush : public COilPaintNew {
public:
    zResult ContinueStroke(CStrokeCanvas* canvas, CPaintTarget* target, CStrokeSample& sample,
                           int32_t throttle) override {
        // Fails before the base class sees the sample, and on the second call alone. A third call
        // would paint again, so a count that stays at 2 shows that the canvas stopped asking.
        if (++continued == 2) return kOutOfMemory;
        return COilPaintNew::ContinueStroke(canvas, target, sample, throttle);
    }
    int32_t continued = 0;
};

// An oil brush that records the samples it is asked to track.
class TrackingOilBrush : public COilPaintNew {
public:
    // Keeps a copy of the sample as the canvas hands it over, already mapped to canvas
    // coordinates.
    zResult TrackPointer(CStrokeCanvas*, CStrokeSample& sample) override {
        tracked.push_back(sample);
        return kSuccess;
    }
    std::vector<CStrokeSample> tracked;
};

}  // namespace toolcanvas

using paintharness::Line;
using toolcanvas::CountId;
using toolcanvas::Has;
using toolcanvas::MouseLine;

// The painting through the canvas's own press, with the pen and the pointer scripted.
class ToolCanvasPressTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(h.result, kSuccess);
        h.SelectTool(kToolOilBrush);
        h.SetColour(0xFF2040C0);
        // The handler reads rootAnswer through this, so a test can change the answer between
        // presses. The parameter carries the sample's address; the sample is copied while the
        // message is being handled, so the checks do not depend on how long the canvas keeps it.
        h.root.onMessage = [this](uint32_t id, int64_t param) {
            if (id == kMsgStrokeSample.id) rootSamples.push_back(*reinterpret_cast<const CStrokeSample*>(param));
            return rootAnswer;
        };
    }
    // The point passed in stays (0, 0) whatever the test does, as the places come from the host's
    // scripts. buttonDown is set for each press because the one before ends with the button up.
    int32_t Press() {
        intptr_t handled = 0;
        zCPoint at(0, 0);
        host.buttonDown = 1;
        return canvas.OnLeftMouseDown(&handled, &at);
    }
    std::vector<uint32_t> RootIds() { return h.root.Ids(); }
    std::vector<uint32_t> BackboneIds() { return h.received; }
    // Shows the 60x40 page at its own size with its corner at (20, 10): 80 - 20 = 60 and 50 - 10 =
    // 40. Tests with several cases call it again to put the view back.
    void ViewAttached() {
        ASSERT_EQ(canvas.SetView(&view), kSuccess);
        canvas.viewRect = zCRect(20, 10, 80, 50);
        canvas.UpdateShadow(0);
    }

    // Has to be declared before canvas, which is a reference into it, and before host, so that the
    // fixture's host is built after the harness and torn down before it.
    paintharness::PaintHarness h{60, 40};
    FakeToolHost host;  // over the harness's own
    RecordingView view;
    CToolCanvas& canvas = h.canvas;
    std::vector<CStrokeSample> rootSamples;
    int32_t rootAnswer = 0;
};

// Gives the same samples to the direct stroke calls and to the press, on two equal pages, and
// compares the hashes of the two maps.
TEST(ToolCanvasStrokeTest, TabletStrokesThroughThePressPaintWhatDirectStrokesPaint) {
    struct Case {
        const char* name;
        int32_t tool;
        int32_t eraserEnd;
    };
    const Case cases[] = {{"oil brush", kToolOilBrush, 0},
                          {"pencil", kToolPencil, 0},
                          {"crayon", kToolCrayon, 0},
                          {"airbrush", kToolAirbrush, 0},
                          {"eraser end under the oil brush", kToolOilBrush, 1}};
    const std::vector<CStrokeSample> samples = paintharness::Wave(5, 55, 20, 8, 1.5f, 24, 0.3f, 0.9f);
    for (const Case& c : cases) {
        // One harness at a time: each installs itself as the application.
        const auto paint = [&](bool throughPress, uint64_t& hash, uint64_t& blank) {
            paintharness::PaintHarness h(60, 40);
            h.SelectTool(c.tool);
            h.SetToolSize(0.3f);
            h.SetColour(0xFF2040C0);
            h.Fill(0, zCRect(0, 0, 60, 40), [](int32_t, int32_t) { return CPaintCell{0xFFE0D0A0, 4000, 0, 0, 0}; });
            h.eraserEnd = c.eraserEnd;
            // Taken after the fill, so it stands for the page before the stroke. Without it, two
            // strokes that both painted nothing would count as equal.
            blank = h.MapHash();
            ASSERT_EQ(throughPress ? h.PressStroke(samples) : h.Stroke(samples), kSuccess) << c.name;
            hash = h.MapHash();
            EXPECT_EQ(h.canvas.strokeActive, 0) << c.name;
            EXPECT_EQ(h.canvas.pointerInteraction, 1) << c.name;
            EXPECT_EQ(h.undo.open, 0) << c.name;
        };
        uint64_t direct = 0, pressed = 0, blank = 0;
        paint(false, direct, blank);
        paint(true, pressed, blank);
        EXPECT_EQ(pressed, direct) << c.name;
        EXPECT_NE(pressed, blank) << c.name << ": nothing painted";
    }
}

// The setting is first bent by the host's bias into t, then put through the tool's own law. At
// bias 0.5, t is the setting itself, so the oil brush at 0.5 gives 1.4 x 0.5 + 0.05 = 0.75. Bias
// 0.25 turns the crayon's 0.5 into 0.25, which ends at the same 0.51 as a setting of 0.25 with the
// middle bias.
TEST_F(ToolCanvasPressTest, MouseStrokesTakeTheToolsPressureLaw) {
    struct Case {
        const char* name;
        int32_t tool;
        float mousePressureSetting;
        float bias;
        float loopPressure;
    };
    const Case cases[] = {
        {"oil brush at the middle", kToolOilBrush, 0.5f, 0.5f, 0.75f},
        {"oil brush, light", kToolOilBrush, 0.25f, 0.5f, 0.4f},      // 1.4 x 0.25 + 0.05
        {"pencil, light", kToolPencil, 0.25f, 0.5f, 0.525f},         // 1.8 x 0.25 + 0.075
        {"pencil, full", kToolPencil, 1.0f, 0.5f, 1.224f},           // min(1.224, 1.249)
        {"crayon, light", kToolCrayon, 0.25f, 0.5f, 0.51f},          // 1.96 x 0.25 + 0.02
        {"crayon, bias 0.25", kToolCrayon, 0.5f, 0.25f, 0.51f},      // t = 0.5 / 2 = 0.25
    };
    for (const Case& c : cases) {
        h.SelectTool(c.tool);
        h.Tool(c.tool)->SetPressure(c.mousePressureSetting);
        host.pressureBias = c.bias;
        host.samples = MouseLine(10, 10, 40, 20, 6);
        // Each case replays the script from its start, and drops the samples of the case before,
        // which had another pressure.
        host.nextSample = 0;
        rootSamples.clear();
        ASSERT_EQ(Press(), kSuccess) << c.name;
        EXPECT_FLOAT_EQ(host.mousePressure, c.mousePressureSetting) << c.name;
        // The five passes, then the steps that bring the stroke up to the pen at the
        // release (the samples came too fast to be taken), all with the loop's law.
        ASSERT_GT(rootSamples.size(), 5u) << c.name;
        for (const CStrokeSample& s : rootSamples) EXPECT_NEAR(s.pressure, c.loopPressure, 1e-5f) << c.name;
        // A mouse release repeats the last loop pressure.
        EXPECT_NEAR(canvas.lastPressure, c.loopPressure, 1e-5f) << c.name;
    }
}

// The last argument chooses between the law for the first sample and the one for the loop. The
// crayon at 0.25 starts at 0.525 but goes on at 1.96 x 0.25 + 0.02 = 0.51, while the rows above
// 0.5 expect one value from both. The result is not held to 1: the ink pen at 0.75 gives 1.224.
TEST(ToolCanvasPressureLawTest, FirstSamplesUseTheirOwnConstantsBelowTheMiddle) {
    struct Case {
        int32_t tool;
        float t;
        float first, loop;
    };
    const Case cases[] = {
        {kToolOilBrush, 0.25f, 0.4f, 0.4f},     {kToolOilBrush, 1.0f, 1.0f, 1.0f},
        {kToolPencil, 0.75f, 1.112f, 1.112f},   {kToolCrayon, 0.25f, 0.525f, 0.51f},
        {kToolInkPen, 0.75f, 1.224f, 1.224f},   {kToolAirbrush, 0.1f, 0.24f, 0.216f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(CToolCanvas::MousePressureLaw(c.tool, c.t, true), c.first, 1e-5f) << c.tool << " " << c.t;
        EXPECT_NEAR(CToolCanvas::MousePressureLaw(c.tool, c.t, false), c.loop, 1e-5f) << c.tool << " " << c.t;
    }
    // The expected values fit t / ((1 / bias - 2) x (1 - t) + 1). For 0.5 and 0.3 that is 0.5 /
    // (1.3333 x 0.5 + 1) = 0.3; at bias 0.5 the first factor is 0 and t comes back unchanged. For
    // 0 and 1 the fraction would be 0 / 0, so that input needs an answer of its own, which is 1.
    EXPECT_NEAR(CToolCanvas::BiasedPressure(0.5f, 0.3f), 0.3f, 1e-6f);
    EXPECT_NEAR(CToolCanvas::BiasedPressure(0.25f, 0.5f), 0.25f, 1e-6f);
    EXPECT_NEAR(CToolCanvas::BiasedPressure(0.0f, 1.0f), 1.0f, 1e-6f);  // no division by zero
}

TEST_F(ToolCanvasPressTest, TabletReleasesKeepTheirPressureExceptWithThePencil) {
    struct Case {
        const char* name;
        int32_t tool;
        float releasePressure;
    };
    // Loop samples at 0.4, the release sample at 0.9.
    const Case cases[] = {{"oil brush", kToolOilBrush, 0.9f}, {"pencil", kToolPencil, 0.4f}};
    for (const Case& c : cases) {
        h.SelectTool(c.tool);
        host.samples = Line(10, 10, 40, 20, 5, 0.4f, 0.4f);
        host.samples.back().pressure = 0.9f;
        // Makes the fifth sample the one read with the pen up. lastPressure then tells which
        // pressure the stroke ended on: the oil brush takes the 0.9 of the release, the pencil
        // repeats the 0.4 of the loop.
        host.lastIsRelease = 1;
        host.nextSample = 0;
        ASSERT_EQ(Press(), kSuccess) << c.name;
        EXPECT_FLOAT_EQ(canvas.lastPressure, c.releasePressure) << c.name;
    }
}

TEST_F(ToolCanvasPressTest, AStrokeTellsTheBackdropAndTheBackbone) {
    host.samples = Line(10, 10, 40, 20, 4, 0.5f, 0.5f);
    ASSERT_EQ(Press(), kSuccess);
    const std::vector<uint32_t> root = RootIds();
    ASSERT_FALSE(root.empty());
    EXPECT_EQ(CountId(root, kMsgStrokeStarting.id), 1);
    // Four samples make one press and three passes of the loop. The first sample starts the stroke
    // and is not sent as a stroke sample, hence three messages and three idle passes.
    EXPECT_EQ(CountId(root, kMsgStrokeSample.id), 3);
    // The start is told to the root, which can refuse it; the end is told to the backbone.
    EXPECT_EQ(CountId(BackboneIds(), kMsgStrokeEnded.id), 1);
    EXPECT_TRUE(Has(host.calls, "cursor 34"));
    EXPECT_TRUE(Has(host.calls, "tracking 1"));
    EXPECT_TRUE(Has(host.calls, "flush"));
    EXPECT_EQ(host.idlePasses, 3);

    // The backdrop refusing the stroke: nothing painted, no undo step.
    const uint64_t before = h.MapHash();
    rootAnswer = 7;
    host.nextSample = 0;
    host.cursorFlag = 1;
    EXPECT_EQ(Press(), 7);
    EXPECT_EQ(h.MapHash(), before);
    EXPECT_TRUE(Has(host.calls, "cursor 41"));
    EXPECT_EQ(canvas.pointerInteraction, 1);
}

TEST_F(ToolCanvasPressTest, AFailingToolEndsTheStrokeWithTheUndoStepClosed) {
    toolcanvas::FailingOilBrush failing;
    failing.Activate();
    // Put in place directly, as SelectTool works by tool id. The brush lives on this test's stack
    // while the canvas belongs to the fixture and outlives it, so the pointer is cleared again at
    // the end.
    canvas.currentTool = &failing;
    host.samples = Line(10, 10, 40, 20, 6, 0.5f, 0.5f);
    // The tool's own error comes back from the press. A failed stroke is wound up like a finished
    // one, with no stroke active, the undo step closed and pointer interaction on, but the
    // backbone is not told that it ended.
    EXPECT_EQ(Press(), kOutOfMemory);
    EXPECT_EQ(failing.continued, 2);
    EXPECT_EQ(canvas.strokeActive, 0);
    EXPECT_EQ(canvas.pointerInteraction, 1);
    EXPECT_EQ(h.undo.open, 0);
    EXPECT_EQ(CountId(BackboneIds(), kMsgStrokeEnded.id), 0);
    canvas.currentTool = nullptr;
}

TEST_F(ToolCanvasPressTest, PressesThatCannotPaint) {
    // The overlay animation running: the press only stops it.
    host.overlayRunning = 1;
    host.samples = Line(10, 10, 40, 20, 4, 0.5f, 0.5f);
    EXPECT_EQ(Press(), kSuccess);
    // The whole list is compared, so a cursor change or any other recorded call would fail here.
    // overlayRunning is not reset below: the next cases count on this press having stopped the
    // overlay.
    EXPECT_EQ(host.calls, std::vector<std::string>{"stop overlay"});
    EXPECT_TRUE(RootIds().empty());

    // A hidden layer: the backdrop tells the user, its answer is returned.
    h.Layer(0)->SetVisible(0);
    h.canvas.layerManager.UpdateGroupStates();
    // Confirms the set-up, so that the answer 3 below is known to be about a hidden layer. The
    // single message expected then shows that the stroke was not even announced.
    ASSERT_EQ(h.Layer(0)->GetEffectiveVisibility(), 0);
    rootAnswer = 3;
    EXPECT_EQ(Press(), 3);
    EXPECT_EQ(RootIds(), std::vector<uint32_t>{kMsgHiddenLayer.id});
    h.Layer(0)->SetVisible(1);
    h.canvas.layerManager.UpdateGroupStates();

    // A display that does not match the canvas: the press does nothing.
    const uint64_t unpainted = h.MapHash();
    CImage* display = canvas.displayImage;
    // Half as wide as the canvas, 30 against 60. rootAnswer is still 3, so the success returned
    // also shows that the root was not asked. The real display is set aside and put back
    // afterwards, and the narrow one is this test's to delete.
    canvas.displayImage = new CImage(30, 40);
    host.calls.clear();
    h.root.messages.clear();
    host.nextSample = 0;
    EXPECT_EQ(Press(), kSuccess);
    EXPECT_TRUE(RootIds().empty());
    EXPECT_EQ(h.MapHash(), unpainted);
    delete canvas.displayImage;
    canvas.displayImage = display;

    // No paint layer at all: the user is told, nothing else happens.
    rootAnswer = 0;
    // The group entry goes in before the paint layer is taken out, so the list does not run empty
    // in between. This case is about a list that has an entry but nothing to paint on.
    ASSERT_EQ(h.canvas.layerManager.AddLayer(1, 0, kLayerKindGroupOpen, 1), kSuccess);
    h.canvas.layerManager.RemoveLayerAt(0);
    host.calls.clear();
    EXPECT_EQ(Press(), kSuccess);
    EXPECT_TRUE(Has(host.calls, "error 6 3000000063"));

    // No layers: out of memory, as the layer list cannot be empty otherwise.
    CToolCanvas bare;
    // The tool is borrowed from the harness, so that the lack of layers and not the lack of a tool
    // decides the result. The press is called directly because Press() goes to the fixture's
    // canvas.
    bare.currentTool = h.Tool(kToolOilBrush);
    intptr_t handled = 0;
    zCPoint at(0, 0);
    EXPECT_EQ(bare.OnLeftMouseDown(&handled, &at), kOutOfMemory);
}

TEST_F(ToolCanvasPressTest, TransformToolsDragTheViewByTheirId) {
    struct Case {
        const char* name;
        int32_t tool;
    };
    const Case cases[] = {{"move", kToolMove}, {"rotate", kToolRotate}, {"zoom", kToolZoom}};
    for (const Case& c : cases) {
        // Each case starts from the same view, as the drag before has moved, turned or scaled it.
        ViewAttached();
        canvas.zoom = 1.0f;
        canvas.rotation = 0.0f;
        const zCRect before = canvas.viewRect;
        h.SelectTool(c.tool);
        // With -2 these tools act on the view. The next test sets 0 and gets the other path, where
        // the layer is previewed instead.
        gLayerUnderTransform = -2;
        host.samples.clear();
        host.positions = {zCPoint(30, 20), zCPoint(40, 24), zCPoint(50, 28)};
        host.nextPosition = 0;
        h.received.clear();
        ASSERT_EQ(Press(), kSuccess) << c.name;
        if (c.tool == kToolMove) {
            // The rectangle follows the pointer over both moves: 50 - 30 = 20 across and 28 - 20 =
            // 8 down.
            EXPECT_EQ(canvas.viewRect.left - before.left, 20) << c.name;
            EXPECT_EQ(canvas.viewRect.top - before.top, 8) << c.name;
        }
        if (c.tool == kToolRotate) {
            EXPECT_NE(canvas.rotation, 0.0f) << c.name;
        }
        if (c.tool == kToolZoom) {
            // The zoom is multiplied at each move. Ten pixels across fit a factor of 1 + 10 x
            // 0.004 = 1.04, so two moves give 1.0816.
            EXPECT_NEAR(canvas.zoom, 1.0f * 1.04f * 1.04f, 1e-4f) << c.name;
        }
        // The count is 2 although the pointer also moves twice: it is one pair round the whole
        // drag, as the single zoom of the wheel test sends 2 as well.
        EXPECT_EQ(CountId(BackboneIds(), kMsgOperationBracket.id), 2) << c.name;
        EXPECT_EQ(canvas.viewDrag, 0) << c.name;
    }
}

TEST_F(ToolCanvasPressTest, TransformToolsPreviewTheLayerUnderTransform) {
    FakeLayerTransformPreview preview;
    ViewAttached();
    gLayerUnderTransform = 0;
    h.SelectTool(kToolMove);
    host.positions = {zCPoint(30, 20), zCPoint(40, 26)};
    host.keysDown = {129};  // shift: along the larger movement only
    // The pointer moves by (10, 6); with shift down the larger part is kept and the other dropped,
    // which leaves (10, 0).
    ASSERT_EQ(Press(), kSuccess);
    EXPECT_FLOAT_EQ(preview.transform.offset.x, 10.0f);
    EXPECT_FLOAT_EQ(preview.transform.offset.y, 0.0f);
    ASSERT_FALSE(preview.calls.empty());
    EXPECT_EQ(preview.calls.back(), "render 0 0 60x40");

    h.SelectTool(kToolZoom);
    host.keysDown.clear();
    // A drag of 5000 pixels to the left would take the scale far below zero. It stops at 0.05, the
    // same lower end that the wheel has.
    host.positions = {zCPoint(0, 0), zCPoint(-5000, 0)};
    host.nextPosition = 0;
    ASSERT_EQ(Press(), kSuccess);
    EXPECT_FLOAT_EQ(preview.transform.scale, 0.05f);
    // This is a global and outlives the fixture, so it goes back to -2 for the tests that expect
    // these tools to drag the view.
    gLayerUnderTransform = -2;
}

TEST_F(ToolCanvasPressTest, RightPressDragsTheViewOrClicks) {
    struct Case {
        const char* name;
        int32_t key;  // 0 pan, 131 rotate, 129 zoom
        zCPoint end;
        bool moves;
    };
    const Case cases[] = {{"pan", 0, zCPoint(60, 35), true},
                          {"rotate", 131, zCPoint(60, 55), true},
                          {"zoom", 129, zCPoint(75, 30), true},
                          {"click within 3 pixels", 0, zCPoint(53, 33), false}};
    for (const Case& c : cases) {
        ViewAttached();
        canvas.zoom = 1.0f;
        canvas.rotation = 0.0f;
        const zCRect before = canvas.viewRect;
        host.keysDown.clear();
        if (c.key) host.keysDown.insert(c.key);
        host.secondaryDown = 1;
        // The end is listed twice: the pointer arrives there and is then found at rest. The zoom
        // case still ends at 1 + 25 x 0.004 = 1.1, so a read without movement adds nothing.
        host.positions = {zCPoint(50, 30), c.end, c.end};
        host.nextPosition = 0;
        h.received.clear();
        h.root.messages.clear();
        intptr_t handled = 0;
        zCPoint at(0, 0);
        ASSERT_EQ(canvas.OnRightMouseDown(&handled, &at), kSuccess) << c.name;
        // The press is claimed for the view in every case, the click included.
        EXPECT_EQ(handled, reinterpret_cast<intptr_t>(&view)) << c.name;
        const int brackets = CountId(BackboneIds(), kMsgOperationBracket.id);
        const int clicks = CountId(RootIds(), kMsgViewClick.id);
        // The point (53, 33) lies 3 pixels off each way, which still counts as a click: no
        // brackets go to the backbone and the root gets one click message. A drag does the
        // reverse.
        EXPECT_EQ(brackets, c.moves ? 2 : 0) << c.name;
        EXPECT_EQ(clicks, c.moves ? 0 : 1) << c.name;
        if (c.key == 0 && c.moves) {
            EXPECT_EQ(canvas.viewRect.left - before.left, 10) << c.name;
        }
        if (c.key == 131) {
            EXPECT_NE(canvas.rotation, 0.0f) << c.name;
        }
        if (c.key == 129) {
            EXPECT_NEAR(canvas.zoom, 1.1f, 1e-4f) << c.name;
        }
        EXPECT_EQ(canvas.viewDrag, 0) << c.name;
    }
}

TEST_F(ToolCanvasPressTest, SpaceBarPressesDragTheViewEvenWithPointerInteractionOff) {
    ViewAttached();
    const zCRect before = canvas.viewRect;
    host.keysDown = {143};
    host.positions = {zCPoint(50, 30), zCPoint(58, 30)};
    // The press is given while another handler has pointer interaction off; the right
    // press alone would refuse.
    canvas.pointerInteraction = 0;
    intptr_t handled = 0;
    zCPoint at(0, 0);
    // With interaction off the right press returns success but leaves the view alone, even with
    // the space bar down. The left press below goes through, moves the view by 58 - 50 = 8 and
    // leaves interaction on.
    EXPECT_EQ(canvas.OnRightMouseDown(&handled, &at), kSuccess);
    EXPECT_EQ(canvas.viewRect.left, before.left);
    // Makes the left press start at (50, 30), whether or not the right press has read any
    // positions.
    host.nextPosition = 0;
    EXPECT_EQ(Press(), kSuccess);
    EXPECT_EQ(canvas.viewRect.left - before.left, 8);
    EXPECT_EQ(canvas.pointerInteraction, 1);
}

TEST_F(ToolCanvasPressTest, WheelZoomsWithinTheGestureRange) {
    struct Case {
        float zoom;
        int32_t delta;
        float expected;
        int brackets;
    };
    // At zoom 1 a delta counts for 0.001 a unit, downwards when positive: 1 - 0.12 = 0.88, and
    // -500 gives 1.5. The starts at 0.06 and 7.9 are driven past the range and stop at 0.05 and 8.
    // A zoom already at 0.05 cannot change, so no brackets are sent.
    const Case cases[] = {{1.0f, 120, 0.88f, 2}, {1.0f, -500, 1.5f, 2}, {0.06f, 1000, 0.05f, 2},
                          {0.05f, 1000, 0.05f, 0}, {7.9f, -1000, 8.0f, 2}};
    for (const Case& c : cases) {
        ViewAttached();
        canvas.zoom = c.zoom;
        h.received.clear();
        intptr_t handled = 0;
        zCPoint at(0, 0);
        zCPoint delta(0, c.delta);
        ASSERT_EQ(canvas.OnWheel(&handled, &at, &delta), kSuccess);
        EXPECT_NEAR(canvas.zoom, c.expected, 1e-5f) << c.zoom << " " << c.delta;
        EXPECT_EQ(CountId(BackboneIds(), kMsgOperationBracket.id), c.brackets) << c.zoom << " " << c.delta;
        // Whatever hold the wheel takes on the view has to be given back, also in the case where
        // the zoom does not change.
        EXPECT_EQ(view.held, 0);
    }
}

TEST_F(ToolCanvasPressTest, SamplerPicksUnderThePointer) {
    // The page at the window's origin, zoom 1: root points are canvas points.
    h.Fill(0, zCRect(0, 0, 60, 40), [](int32_t x, int32_t) {
        return CPaintCell{x < 30 ? 0xFF102030u : 0xFF607080u, 0, 0, 0, 0};
    });
    ASSERT_EQ(h.RenderAll(), kSuccess);
    struct Case {
        const char* name;
        zCPoint at;
        bool overView;
        CPixel background;
        CPixel expected;
        bool reported;
    };
    // An expected colour of 0 stands for the canvas's own display pixel, which is known only after
    // rendering and is looked up in the loop.
    const Case cases[] = {
        {"inside", zCPoint(5, 5), true, 0xFF808080, 0, false},
        {"over another widget", zCPoint(5, 5), false, 0xFF808080, 0xFFABCDEF, false},
        {"outside", zCPoint(70, 5), true, 0xFF336699, 0xFF336699, false},
        {"outside on the reserved colour", zCPoint(70, 5), true, 0xFFFF07FE, 0xFFFF07FE, true},
    };
    for (const Case& c : cases) {
        canvas.viewRect = zCRect(0, 0, 60, 40);
        h.SelectTool(kToolSampler);
        RecordingCanvasHost backdrop;
        backdrop.background.colour = c.background;
        host.positions = {c.at, c.at};
        host.nextPosition = 0;
        host.shownPixel = 0xFFABCDEF;
        // The place alone does not decide: (5, 5) lies on the page in both of the first two cases,
        // but when the view is not what lies under the pointer, the pixel shown on the screen is
        // taken.
        host.viewAt = [&](const zCPoint&) { return c.overView ? 1 : 0; };
        host.calls.clear();
        // Cleared so that a colour left by the case before cannot pass for this one's.
        h.colour = 0;
        ASSERT_EQ(Press(), kSuccess) << c.name;
        // The display holds 60 pixels a row, so (5, 5) is at 5 x 60 + 5 = 305. Alpha is forced to
        // full because the picked colour is expected to be opaque.
        const CPixel expected = c.expected ? c.expected : (h.Display()[5 * 60 + 5] | 0xFF000000u);
        EXPECT_EQ(h.colour, expected) << c.name;
        // The reserved colour is reported as an error and picked all the same.
        EXPECT_EQ(Has(host.calls, "error 26 0"), c.reported) << c.name;
    }

    // The option key samples whatever tool is current.
    h.SelectTool(kToolOilBrush);
    host.keysDown = {131};
    host.positions = {zCPoint(40, 5), zCPoint(40, 5)};
    host.nextPosition = 0;
    host.viewAt = nullptr;
    // The oil brush is current, so an unchanged map is what shows that the press picked a colour
    // and did not paint.
    const uint64_t before = h.MapHash();
    ASSERT_EQ(Press(), kSuccess);
    EXPECT_EQ(h.colour, h.Display()[5 * 60 + 40] | 0xFF000000u);
    EXPECT_EQ(h.MapHash(), before);
}

TEST_F(ToolCanvasPressTest, TrackingMapsMouseAndTabletSamplesAlikeWhereverTheViewLies) {
    toolcanvas::TrackingOilBrush tool;
    canvas.currentTool = &tool;
    ViewAttached();
    view.origin = zCPoint(100, 50);  // the view's place in its window
    // With the page's corner at the view's corner only the view's origin has to be taken off: 130
    // - 100 = 30 and 62 - 50 = 12.
    canvas.viewRect = zCRect(0, 0, 60, 40);
    // The same window point from the mouse and from the pen.
    CStrokeSample mouse(130.0f, 62.0f, 0.7f, 1.0f, 0.0f, 0);
    CStrokeSample pen(130.0f, 62.0f, 0.7f, 1.0f, 0.0f, 1);
    host.samples = {mouse, pen};
    intptr_t handled = 0;
    zCPoint at(0, 0);
    ASSERT_EQ(canvas.OnMouseMove(&handled, &at), kSuccess);
    ASSERT_EQ(canvas.OnMouseMove(&handled, &at), kSuccess);
    ASSERT_EQ(tool.tracked.size(), 2u);
    EXPECT_FLOAT_EQ(tool.tracked[0].x, 30.0f);
    EXPECT_FLOAT_EQ(tool.tracked[0].y, 12.0f);
    EXPECT_FLOAT_EQ(tool.tracked[1].x, tool.tracked[0].x);
    EXPECT_FLOAT_EQ(tool.tracked[1].y, tool.tracked[0].y);
    EXPECT_FLOAT_EQ(tool.tracked[0].pressure, 0.0f);  // a hovering mouse presses nothing
    EXPECT_FLOAT_EQ(tool.tracked[1].pressure, 0.7f);

    // Nothing is tracked while a stroke runs.
    canvas.strokeActive = 1;
    ASSERT_EQ(canvas.OnMouseMove(&handled, &at), kSuccess);
    EXPECT_EQ(tool.tracked.size(), 2u);
    canvas.strokeActive = 0;
    canvas.currentTool = nullptr;
}

// A fast stroke let go while the pen still moves: the pen read in a few passes, and the
// button found up on a pass after the last read (the pen's last place already read in
// the loop, taken or too soon after the one before to be taken) or on the pass that
// also brings the last move. The oil
// brush thins its paint out along what is left of the way at the release, so the
// stroke's body must come to within a short step of where the pen was let go; paint
// covers the way to its end.
TEST(ToolCanvasStrokeTest, AFastStrokeLetGoWhileMovingPaintsToWhereThePenRose) {
    struct Case {
        const char* name;
        int32_t tool;
        int32_t tablet;
        bool lastMoveWithRelease;
        int32_t passes;     // over the way, the press read once more
        uint64_t passMs;    // apart
    };
    const Case cases[] = {
        {"mouse, last place read in the loop", kToolOilBrush, 0, false, 4, 40},
        {"mouse, last place read too soon to be taken", kToolOilBrush, 0, false, 4, 10},
        {"mouse, last move with the release", kToolOilBrush, 0, true, 4, 40},
        {"pen, last place read in the loop", kToolOilBrush, 1, false, 4, 40},
        {"pen, last move with the release", kToolOilBrush, 1, true, 4, 40},
        {"mouse, crayon", kToolCrayon, 0, false, 4, 40},
    };
    constexpr float kY = 40;
    constexpr float kFrom = 10;
    constexpr float kTo = 290;
    for (const Case& c : cases) {
        paintharness::PaintHarness h(300, 80);
        ASSERT_EQ(h.result, kSuccess);
        h.SelectTool(c.tool);
        h.SetToolSize(0.3f);
        h.SetColour(0xFF2040C0);
        std::vector<CStrokeSample> samples = Line(kFrom, kY, kTo, kY, c.passes, 0.8f, 0.8f);
        // The first place is there twice, once for the press and once for the first pass of the
        // loop.
        samples.insert(samples.begin(), samples.front());
        for (CStrokeSample& s : samples) s.tablet = c.tablet;
        if (c.lastMoveWithRelease) {
            // Moves the last place out of the loop's script, so that it arrives only together with
            // the button coming up.
            h.liftedSample = samples.back();
            samples.pop_back();
        }
        // This time is the one thing that sets the second case apart from the first: 10 ms between
        // reads is too short for a sample to be taken, 40 ms is enough.
        h.sampleMs = c.passMs;
        ASSERT_EQ(h.PressStroke(samples), kSuccess) << c.name;
        // The most paint across the way, at a few places along it.
        const auto paintAt = [&](float x) {
            // Takes the highest alpha in a window 5 cells wide and 7 high, so a single bare cell
            // does not count as missing paint.
            int32_t most = 0;
            for (int32_t dy = -3; dy <= 3; ++dy)
                for (int32_t dx = -2; dx <= 2; ++dx)
                    most = std::max(most, static_cast<int32_t>(h.Cell(static_cast<int32_t>(x) + dx,
                                                                      static_cast<int32_t>(kY) + dy)
                                                                   .colour >>
                                                               24));
            return most;
        };
        // The measure for the rest, taken at x = 10 + 280 x 0.25 = 80, away from both ends of the
        // stroke.
        const int32_t early = paintAt(kFrom + (kTo - kFrom) * 0.25f);
        ASSERT_GT(early, 0) << c.name << ": paint along the way";
        // Doubling the left side asks for at least half the early paint: with 200 there, 100 is
        // enough. The last place, at 0.97, is x = 281, about 9 pixels short of where the pen rose.
        for (const float t : {0.5f, 0.75f, 0.9f, 0.97f})
            EXPECT_GE(paintAt(kFrom + (kTo - kFrom) * t) * 2, early) << c.name << ": paint at " << t << " of the way";
    }
}
