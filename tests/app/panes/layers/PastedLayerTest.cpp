// An image pasted from another program into a painting with paint on it, on the real
// backbone, canvas, renderer and layer stack: after the paste, after hiding and showing
// the pasted layer and after saving and opening the painting again, the canvas's display
// is what a fresh full render of the layers gives, and every row's thumbnail is the
// layer's preview drawn afresh.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/backbone/CPGXBackbone.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/layer/CLayerManager.h"
#include "app/paint/layer/CSystemLayerClipboard.h"
#include "app/paint/map/CPaintCellNav.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/layers/CKV2LayerStack.h"
#include "app/panes/layers/LayerPaneMessages.h"
#include "framework/host/fake/FakeClipboard.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/widgets/image/CImWidget.h"
#include "tests/support/PaneHarness.h"
#include "tests/support/PictureBytes.h"
#include "tests/support/TempFolder.h"

namespace {

class PastedLayer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(harness.Started(), kSuccess);
        stack = PaneIn<CKV2LayerStack>(harness.backdrop);
        ASSERT_NE(stack, nullptr);
        backbone = dynamic_cast<CPGXBackbone*>(GetGlobalBackbone());
        ASSERT_NE(backbone, nullptr);
    }
    CCanvas& Canvas() { return *backbone->GetCanvas(); }

    // A new painting with thick oil paint over its middle: relief under the lights.
    void PaintedPainting(int32_t width, int32_t height) {
        CProjectInfo project(width, height, zCString(u"pasted"), zCString(u""), 0);
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgDocumentSetup, nullptr, &project), kSuccess);
        auto* layer = static_cast<CLayer*>(Canvas().layerManager.GetLayer(0));
        ASSERT_NE(layer, nullptr);
        CPaintCellNav nav(layer->GetCells());
        for (int32_t y = height / 4; y < height * 3 / 4; ++y) {
            nav.MoveTo(width / 5, y);
            for (int32_t x = width / 5; x < width * 4 / 5; ++x) {
                CPaintCell cell{};
                cell.colour = 0xFF000000u | uint32_t(40 + x % 90) << 16 | uint32_t(60 + y % 70) << 8 | 150u;
                cell.amount = static_cast<uint16_t>(2000 + ((x * 37 + y * 91) % 13) * 700);
                cell.gloss = 200;
                nav.WriteCell(&cell);
            }
        }
        layer->ExtendContentRect(zCRect(0, 0, width, height));
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgRefreshCanvas, nullptr, 1), kSuccess);
    }

    void SetVisible(int32_t index, float visible) {
        CLayerValue value;
        value.index = index;
        value.f = visible;
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgLayerVisibility, nullptr, &value), kSuccess);
    }

    // The pixels that differ between the display and a fresh full render of the canvas.
    int32_t DisplayDiffersFromFullRender() {
        CCanvas& canvas = Canvas();
        CImage* display = canvas.displayImage;
        if (!display) return -1;
        CImage fresh(display->width, display->height);
        CCanvasRenderer* renderer = canvas.GetRenderer();
        if (!renderer || renderer->Render(&fresh, &canvas, 1, -1, nullptr, 0) != kSuccess) return -1;
        return Differing(display, &fresh);
    }

    // The pixels of row thumbnails that differ from their layer's preview drawn anew,
    // and the rows without a thumbnail, over every paint layer.
    int32_t ThumbnailsDifferFromFreshPreviews() {
        CCanvas& canvas = Canvas();
        int32_t wrong = 0;
        for (int32_t i = 0; i < canvas.layerManager.CountAll(); ++i) {
            auto* layer = dynamic_cast<CLayer*>(canvas.layerManager.GetLayer(i));
            if (!layer || layer->GetKind() != kLayerKindPaint) continue;
            CWidget* row = stack->FindRowWidget(i);
            auto* thumbnail = row ? dynamic_cast<CImWidget*>(row->FindById(kRowThumbnailId)) : nullptr;
            if (!thumbnail || !thumbnail->GetImage()) {
                ++wrong;
                continue;
            }
            if (layer->UpdatePreview(zCPoint(canvas.width, canvas.height)) != kSuccess) return -1;
            const int32_t d = Differing(thumbnail->GetImage(), layer->GetPreview());
            if (d < 0) return -1;
            wrong += d;
        }
        return wrong;
    }

    static int32_t Differing(CImage* a, CImage* b) {
        CImNav na(a, nullptr);
        CImNav nb(b, nullptr);
        if (!na.valid || !nb.valid || na.width != nb.width || na.height != nb.height) return -1;
        int32_t n = 0;
        for (int32_t y = 0; y < na.height; ++y)
            for (int32_t x = 0; x < na.width; ++x) n += na.At(x, y) != nb.At(x, y);
        return n;
    }

    PaneHarness harness;
    host::FakeClipboard clipboard;
    // The program's own: the layer flavour, else the image flavours.
    CSystemLayerClipboard layerClipboard;
    zCServiceScope<CLayerClipboard> layerClipboardInstalled{gLayerClipboard, &layerClipboard};
    CKV2LayerStack* stack = nullptr;
    CPGXBackbone* backbone = nullptr;
};

TEST_F(PastedLayer, DisplayAndThumbnailsAreAFreshRenderAfterPasteHideAndShow) {
    PaintedPainting(400, 300);
    clipboard.Hold("image/png", SolidPicture("PNG", 0xFFE01010u, 120, 90));
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgPasteLayer, nullptr), kSuccess);
    harness.RunFor(600);
    ASSERT_EQ(Canvas().layerManager.CountAll(), 2);
    EXPECT_EQ(DisplayDiffersFromFullRender(), 0) << "after the paste";
    EXPECT_EQ(ThumbnailsDifferFromFreshPreviews(), 0) << "after the paste";

    const struct {
        const char* name;
        float visible;
    } steps[] = {{"hidden", 0.0f}, {"shown", 1.0f}};
    for (const auto& s : steps) {
        SetVisible(1, s.visible);
        harness.RunFor(100);
        EXPECT_EQ(DisplayDiffersFromFullRender(), 0) << s.name;
        EXPECT_EQ(ThumbnailsDifferFromFreshPreviews(), 0) << s.name;
    }
}

// Saved with the pasted layer hidden and opened again: the display and every thumbnail
// are drawn from the layers as read, the bottom one's paint included.
TEST_F(PastedLayer, DisplayAndThumbnailsAreAFreshRenderAfterReopening) {
    PaintedPainting(400, 300);
    clipboard.Hold("image/png", SolidPicture("PNG", 0xFF10E010u, 90, 60));
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgPasteLayer, nullptr), kSuccess);
    harness.RunFor(600);
    SetVisible(1, 0.0f);
    harness.RunFor(100);

    TempFolder folder;
    const std::string path = folder.File("pasted.kvp");
    zCString text;
    text.AssignUTF8(path);
    CProjectInfo save;
    EXPECT_EQ(kSuccess, save.name.Assign(u"pasted"));
    save.file = zCFRef(text);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgSavePainting, nullptr, &save), kSuccess);
    CProjectInfo open;
    EXPECT_EQ(kSuccess, open.name.Assign(u"pasted"));
    open.file = zCFRef(text);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgOpenPainting, nullptr, &open), kSuccess);
    harness.RunFor(600);

    ASSERT_EQ(Canvas().layerManager.CountAll(), 2);
    EXPECT_EQ(DisplayDiffersFromFullRender(), 0);
    EXPECT_EQ(ThumbnailsDifferFromFreshPreviews(), 0);
    // The bottom layer's paint shows in its thumbnail: its middle is not the bare
    // paper's colour at its corner.
    CWidget* row = stack->FindRowWidget(0);
    auto* thumbnail = row ? dynamic_cast<CImWidget*>(row->FindById(kRowThumbnailId)) : nullptr;
    ASSERT_TRUE(thumbnail && thumbnail->GetImage());
    CImNav nav(thumbnail->GetImage(), nullptr);
    ASSERT_TRUE(nav.valid);
    EXPECT_NE(nav.At(nav.width / 2, nav.height / 2), nav.At(1, 1));
}

}  // namespace
