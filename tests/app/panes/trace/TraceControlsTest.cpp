// The tracing image controls on the real backbone and canvas: the preview's placements,
// the placement menu's items, the reset, the tool buttons and the two drags on the
// painting.

#include <gtest/gtest.h>

#include <string>

#include "app/core/CoreMessages.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/kit/CKV2Control.h"
#include "app/panes/trace/CKV2TraceControls.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/widgets/image/CImWidget.h"
#include "tests/support/PaneHarness.h"

namespace {

// Drives the tracing controls pane by messages to the backbone and by direct calls on the pane,
// then reads the outcome back by query or from the preview's widgets. The fixture gives each of
// its tests a started harness, the pane and a new 800 x 600 painting. A test hands over an image
// with GiveTracing, picks a placement with SetMode and calls RenderPreview where it needs the
// preview or the tool buttons brought up to date. A drag runs inside a single call on the pane, so
// the pointer is moved meanwhile by the harness's step function.
class TraceControlsFixture : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests use pane without
    // checking it for null.
    void SetUp() override {
        ASSERT_EQ(harness.Started(), kSuccess);
        pane = PaneIn<CKV2TraceControls>(harness.backdrop);
        ASSERT_NE(pane, nullptr);
        NewPainting(800, 600);
    }
    // Document setup is sent with the first window of the list as the shell's current window. The
    // former window is put back before the result is asserted, so a failed setup does not leave
    // the wrong one current.
    void NewPainting(int32_t width, int32_t height) {
        CProjectInfo project(width, height, zCString(u"trace"), zCString(u""), 0);
        CWindowBase* tag = harness.Shell().currentWindow;
        harness.Shell().currentWindow = GetWindowList().data[0];
        const int32_t result = Send(MsgTo::kBackbone, kMsgDocumentSetup, nullptr, &project);
        harness.Shell().currentWindow = tag;
        ASSERT_EQ(result, kSuccess);
    }
    // A tracing image of one colour, handed to the canvas.
    void GiveTracing(int32_t width, int32_t height, CPixel colour = 0xFF2050C0u) {
        // The image is allocated here and handed over by pointer with the message below; the
        // fixture neither keeps nor deletes it.
        auto* image = new CImage(width, height);
        ASSERT_TRUE(image->valid);
        {
            // The inner block ends the navigator's life before the image is handed over, so
            // nothing here still works on the pixels when the canvas gets them.
            CImNav nav(image, nullptr);
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x) nav.At(x, y) = colour;
        }
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgSetTracingImage, nullptr, image), kSuccess);
    }
    void SetMode(int32_t mode) { ASSERT_EQ(Send(MsgTo::kBackbone, kMsgTracingFitMode, nullptr, &mode), kSuccess); }
    int32_t Mode() {
        // Placements run from 0 to 4, so a query that writes nothing shows up as -1 instead of
        // passing for a real mode.
        int32_t mode = -1;
        (void)Query(MsgTo::kBackbone, kMsgTracingFitMode, nullptr, &mode);
        return mode;
    }
    float Scale() {
        float s = -1.0f;
        (void)Query(MsgTo::kBackbone, kMsgTracingScale, nullptr, &s);
        return s;
    }
    zCPoint Offset() {
        zCPoint o(-1, -1);
        (void)Query(MsgTo::kBackbone, kMsgTracingOffset, nullptr, &o);
        return o;
    }
    void ShowPane() {
        if (!pane->IsShown()) {
            ASSERT_EQ(pane->Show(0, 1, 0, 0, nullptr), kSuccess);
        }
    }
    CWidget* Widget(uint32_t id) { return pane->rootWidget->FindById(id); }
    // Searches the pane's control list from the front and gives the first control with the id, or
    // null if there is none. Control ids are signed and the pane's id constants unsigned, hence
    // the cast.
    CKV2Control* Control(uint32_t id) {
        for (int32_t i = 0; i < pane->controls.size; ++i)
            if (static_cast<uint32_t>(pane->controls.data[i]->id) == id) return pane->controls.data[i];
        return nullptr;
    }
    // How many pixels of the preview image are the tracing image's colour.
    int32_t CountColour(CPixel colour) {
        // A missing widget, one of another type or one without an image gives -1, which cannot be
        // mistaken for a count of 0.
        auto* shown = dynamic_cast<CImWidget*>(Widget(kTracePreviewImageId));
        if (!shown || !shown->GetImage()) return -1;
        CImNav nav(shown->GetImage(), nullptr);
        int32_t n = 0;
        // The alpha bits are set to full before the comparison, so only red, green and blue
        // decide. The colour passed in must therefore have alpha 0xFF itself, or no pixel would
        // match.
        for (int32_t y = 0; y < nav.height; ++y)
            for (int32_t x = 0; x < nav.width; ++x) n += (nav.At(x, y) | 0xFF000000u) == colour ? 1 : 0;
        return n;
    }

    PaneHarness harness;
    CKV2TraceControls* pane = nullptr;
};

// The stored scale is not the pixel size. The lower values follow 2 * s * s + 0.5: 0.25 gives
// 0.625 and 0.5 gives 1. The same formula would give 2.5 at 1.0, where 4 is expected, so the upper
// part follows another curve.
TEST(TraceScaleTest, ScaleValueGivesPixelSize) {
    EXPECT_FLOAT_EQ(TraceScaleOf(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(TraceScaleOf(1.0f), 4.0f);
    EXPECT_NEAR(TraceScaleOf(0.001f), 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(TraceScaleOf(0.25f), 2.0f * 0.0625f + 0.5f);
}

TEST_F(TraceControlsFixture, WithoutImageThePreviewIsEmptyAndToolsAreDisabled) {
    ShowPane();
    EXPECT_FALSE(Widget(kTracePreviewImageId)->IsVisible());
    EXPECT_EQ(Mode(), 1);
    // Rendering with no tracing image is not an error: it succeeds and leaves both tool buttons
    // disabled.
    ASSERT_EQ(pane->RenderPreview(0), kSuccess);
    EXPECT_EQ(Control(kTraceMoveToolId)->IsEnabled(), 0);
    EXPECT_EQ(Control(kTraceScaleToolId)->IsEnabled(), 0);
}

TEST_F(TraceControlsFixture, PreviewPlacesTheImageByMode) {
    GiveTracing(400, 100);
    ShowPane();
    CWidget* frame = Widget(kTracePreviewFrameId);
    CWidget* shown = Widget(kTracePreviewImageId);
    const int32_t W = frame->GetWidth();
    const int32_t H = frame->GetHeight();
    ASSERT_GT(W, 0);
    ASSERT_GT(H, 0);
    const auto rounded = [](float v) { return static_cast<int32_t>(std::lround(v)); };
    // Fit takes the smaller of the two ratios so the whole image shows, fill the larger so no gap
    // is left. In a 200 x 150 frame the ratios are 0.5 and 1.5: fit gives 200 x 50, fill gives 600
    // x 150 and runs over the sides.
    const float fit = std::min(static_cast<float>(W) / 400.0f, static_cast<float>(H) / 100.0f);
    const float fill = std::max(static_cast<float>(W) / 400.0f, static_cast<float>(H) / 100.0f);
    const struct {
        int32_t mode;
        int32_t width, height;
    } cases[] = {
        {0, W, H},
        {1, rounded(400.0f * fit), rounded(100.0f * fit)},
        {2, rounded(400.0f * fill), rounded(100.0f * fill)},
        {3, W, H},
        {4, W, H},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        SetMode(c.mode);
        ASSERT_EQ(pane->RenderPreview(0), kSuccess);
        EXPECT_TRUE(shown->IsVisible());
        EXPECT_EQ(shown->GetWidth(), c.width);
        EXPECT_EQ(shown->GetHeight(), c.height);
        // Both halves are cut to whole numbers before the subtraction. A width of 101 in a frame
        // of 200 starts at 100 - 50 = 50, where halving the difference of 99 would give 49. A
        // filled image wider than the frame starts at a negative position.
        EXPECT_EQ(shown->bounds.left, W / 2 - c.width / 2);
        EXPECT_EQ(shown->bounds.top, H / 2 - c.height / 2);
    }
}

TEST_F(TraceControlsFixture, PlacedImageOfThePaintingSizeCoversThePreviewAndIsClippedWhenMoved) {
    const CPixel colour = 0xFF2050C0u;
    GiveTracing(800, 600, colour);
    ShowPane();
    CWidget* frame = Widget(kTracePreviewFrameId);
    const int32_t W = frame->GetWidth();
    const int32_t H = frame->GetHeight();
    SetMode(3);
    // A stored scale of 0.5 stands for a pixel size of 1, as TraceScaleTest shows, so the image
    // matches the painting pixel for pixel.
    float half = 0.5f;
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgTracingScale, nullptr, &half), kSuccess);
    // The image is 800 x 600 at scale 1 on an 800-wide painting: the preview's width; its
    // height is 600 / r.
    const float r = 800.0f / static_cast<float>(W);
    // For a preview 200 wide, r is 4 and the image takes 150 rows. The check below gives up two
    // rows to rounding and edge pixels.
    const int32_t imageRows = std::min(H, static_cast<int32_t>(std::lround(600.0f / r)));
    ASSERT_EQ(pane->RenderPreview(0), kSuccess);
    const int32_t whole = CountColour(colour);
    EXPECT_GE(whole, W * (imageRows - 2));
    zCPoint moved(400, 0);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgTracingOffset, nullptr, &moved), kSuccess);
    // The pixels are counted without another RenderPreview, so the offset message itself has to
    // bring the preview up to date. Moving by 400 pushes half of the 800-wide image out of view,
    // and the tolerance is two rows of pixels.
    const int32_t halfShown = CountColour(colour);
    EXPECT_NEAR(static_cast<double>(halfShown), whole / 2.0, W * 2.0);
}

TEST_F(TraceControlsFixture, TiledImageCoversThePreview) {
    const CPixel colour = 0xFF20A040u;
    GiveTracing(30, 20, colour);
    ShowPane();
    SetMode(4);
    ASSERT_EQ(pane->RenderPreview(0), kSuccess);
    CWidget* frame = Widget(kTracePreviewFrameId);
    // The 30 x 20 image must repeat without a gap: every pixel of the frame has to carry its
    // colour.
    EXPECT_EQ(CountColour(colour), frame->GetWidth() * frame->GetHeight());
}

TEST_F(TraceControlsFixture, PlacementItemsSetTheModeAndResetRestoresScaleAndOffset) {
    GiveTracing(100, 100);
    ShowPane();
    for (int32_t mode = 0; mode <= 4; ++mode) {
        // The placement items have consecutive ids in the order of the modes, so the first id plus
        // the mode picks the item.
        ASSERT_EQ(pane->OnMenuItem(kTracePlacementMenuId, static_cast<int32_t>(kTraceItemFirstPlacement) + mode),
                  kSuccess);
        EXPECT_EQ(Mode(), mode);
    }
    // Scale and offset are both moved off their defaults first, otherwise the reset could do
    // nothing and still pass.
    float s = 0.8f;
    zCPoint o(30, -40);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgTracingScale, nullptr, &s), kSuccess);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgTracingOffset, nullptr, &o), kSuccess);
    ASSERT_EQ(pane->OnMenuItem(kTracePlacementMenuId, static_cast<int32_t>(kTraceItemReset)), kSuccess);
    EXPECT_FLOAT_EQ(Scale(), 0.5f);
    EXPECT_EQ(Offset().x, 0);
    EXPECT_EQ(Offset().y, 0);
    // An item id of -1, which matches no placement, is accepted without an error.
    EXPECT_EQ(pane->OnMenuItem(kTracePlacementMenuId, -1), kSuccess);
}

TEST_F(TraceControlsFixture, CommandItemsRemoveTheImageAndTurnTheColourSourceOver) {
    GiveTracing(100, 100);
    int32_t before = -1;
    ASSERT_EQ(Query(MsgTo::kBackbone, kMsgTracingColourPick, nullptr, &before), kSuccess);
    ASSERT_EQ(pane->OnMenuItem(kTraceCommandsMenuId, static_cast<int32_t>(kTraceItemColourSource)), kSuccess);
    int32_t after = -1;
    ASSERT_EQ(Query(MsgTo::kBackbone, kMsgTracingColourPick, nullptr, &after), kSuccess);
    // The item turns the setting over, so the expected value depends on the one read before: 0
    // becomes 1 and anything else becomes 0.
    EXPECT_EQ(after, before ? 0 : 1);
    ASSERT_EQ(pane->OnMenuItem(kTraceCommandsMenuId, static_cast<int32_t>(kTraceItemRemove)), kSuccess);
    // The pointer starts as a non-null dummy that is never followed, so finding null afterwards
    // proves that the query wrote it.
    CImage* tracing = reinterpret_cast<CImage*>(1);
    ASSERT_EQ(Query(MsgTo::kBackbone, kMsgTracingImage, nullptr, &tracing), kSuccess);
    EXPECT_EQ(tracing, nullptr);
}

TEST_F(TraceControlsFixture, FirstFreePlacementSelectsTheMoveTool) {
    GiveTracing(100, 100);
    ShowPane();
    SetMode(1);
    ASSERT_EQ(pane->RenderPreview(0), kSuccess);
    EXPECT_EQ(pane->dragTool, 0);
    EXPECT_EQ(Control(kTraceMoveToolId)->IsEnabled(), 0);
    SetMode(3);
    ASSERT_EQ(pane->RenderPreview(0), kSuccess);
    // dragTool is 0 for no tool, 1 for move and 2 for scale. Rendering in placement 3 selects move
    // without any click; releasing the scale button then changes it to 2.
    EXPECT_EQ(pane->dragTool, 1);
    EXPECT_NE(Control(kTraceMoveToolId)->IsEnabled(), 0);
    EXPECT_NE(Control(kTraceScaleToolId)->IsEnabled(), 0);
    ASSERT_EQ(pane->OnControlReleased(Control(kTraceScaleToolId)), kSuccess);
    EXPECT_EQ(pane->dragTool, 2);
}

TEST_F(TraceControlsFixture, ScaleDragEndsAtOneAndStopsAtTheSmallest) {
    GiveTracing(100, 100);
    SetMode(3);
    // The scale changes by 0.001 for each pixel of sideways movement: 100 pixels take 0.5 to 0.6.
    // The other two drags would reach 1.5 and -0.5 and are held at 1.0 and 0.001.
    const struct {
        int32_t dx;
        float expected;
    } cases[] = {{1000, 1.0f}, {-1000, 0.001f}, {100, 0.6f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dx);
        float s = 0.5f;
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgTracingScale, nullptr, &s), kSuccess);
        harness.Shell().mouse = zCPoint(400, 300);
        harness.Shell().leftHeldFor = 3;
        // DragScale does not return until the drag is over, so the pointer must move from inside
        // the step. The step sets a fixed position instead of adding to it, so it does not matter
        // how often it runs.
        harness.step = [this, dx = c.dx](int) { harness.Shell().mouse = zCPoint(400 + dx, 300); };
        ASSERT_EQ(pane->DragScale(), kSuccess);
        harness.step = nullptr;
        EXPECT_NEAR(Scale(), c.expected, 1e-5f);
    }
}

TEST_F(TraceControlsFixture, OffsetDragFollowsThePointerInPaintingPixels) {
    GiveTracing(100, 100);
    SetMode(3);
    zCPoint start(10, 20);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgTracingOffset, nullptr, &start), kSuccess);
    zCFPoint a(400.0f, 300.0f);
    zCFPoint b(450.0f, 270.0f);
    // Both pointer positions are converted before the drag, so the expected offset is worked out
    // with the view as it stands at the start.
    ASSERT_EQ(Query(MsgTo::kBackbone, kMsgViewToCanvas, nullptr, &a), kSuccess);
    ASSERT_EQ(Query(MsgTo::kBackbone, kMsgViewToCanvas, nullptr, &b), kSuccess);
    harness.Shell().mouse = zCPoint(400, 300);
    harness.Shell().leftHeldFor = 3;
    harness.step = [this](int) { harness.Shell().mouse = zCPoint(450, 270); };
    ASSERT_EQ(pane->DragOffset(), kSuccess);
    harness.step = nullptr;
    // Each end is rounded on its own before the subtraction. Ends at 1.4 and 2.6 give 3 - 1 = 2,
    // while rounding their difference of 1.2 would give 1.
    EXPECT_EQ(Offset().x, 10 + std::lround(b.x) - std::lround(a.x));
    EXPECT_EQ(Offset().y, 20 + std::lround(b.y) - std::lround(a.y));
}

TEST_F(TraceControlsFixture, PaneShot) {
    GiveTracing(400, 300);
    SetMode(1);
    ShowPane();
    harness.RunFor(600);
    EXPECT_FALSE(harness.SavePaneShot("trace-controls").empty());
}

}  // namespace
