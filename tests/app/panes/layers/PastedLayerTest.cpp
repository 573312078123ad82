// An image pasted from another program into a painting with paint on it, on the real
// backbone, canvas, renderer and layer stack: after the paste the canvas shows what the
// transform's OK keeps; after OK, after hiding and showing the pasted layer and after
// saving and opening the painting again, the canvas's display is what a fresh full render
// of the layers gives, and every row's thumbnail is the layer's preview drawn afresh. A
// picture larger than the canvas stays whole until the transform is baked.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/backbone/CPGXBackbone.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/layer/CLayerManager.h"
#include "app/paint/layer/CLayerServices.h"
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

    void NewPainting(int32_t width, int32_t height) {
        CProjectInfo project(width, height, zCString(u"pasted"), zCString(u""), 0);
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgDocumentSetup, nullptr, &project), kSuccess);
    }

    // A new painting with thick oil paint over its middle: relief under the lights.
    void PaintedPainting(int32_t width, int32_t height) {
        ASSERT_NO_FATAL_FAILURE(NewPainting(width, height));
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

    // Return, as the keyboard gives it to the window: the open transform panel applies
    // the transform.
    void PressReturn() {
        harness.KeyDown(13);
        harness.RunFor(100);
    }

    // A copy of the canvas's display.
    std::vector<CPixel> Display() {
        std::vector<CPixel> pixels;
        CImNav nav(Canvas().displayImage, nullptr);
        for (int32_t y = 0; nav.valid && y < nav.height; ++y)
            for (int32_t x = 0; x < nav.width; ++x) pixels.push_back(nav.At(x, y));
        return pixels;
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

TEST_F(PastedLayer, DisplayAndThumbnailsAreAFreshRenderAfterPasteOkHideAndShow) {
    PaintedPainting(400, 300);
    clipboard.Hold("image/png", SolidPicture("PNG", 0xFFE01010u, 120, 90));
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgPasteLayer, nullptr), kSuccess);
    harness.RunFor(600);
    ASSERT_EQ(Canvas().layerManager.CountAll(), 2);
    // The transform is still open: the painting shows lit with the picture where OK
    // puts it, in the middle.
    const std::vector<CPixel> pasted = Display();
    EXPECT_NE(pasted[150 * 400 + 200], pasted[150 * 400 + 20]) << "the picture in the middle";
    PressReturn();
    EXPECT_EQ(Display(), pasted) << "OK keeps what the paste showed";
    EXPECT_EQ(DisplayDiffersFromFullRender(), 0) << "after OK";
    EXPECT_EQ(ThumbnailsDifferFromFreshPreviews(), 0) << "after OK";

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

// A picture far larger than the canvas, pasted and shrunk to a tenth in the transform
// before OK: the whole picture lands, shrunk around the canvas's centre, each of its
// corners where the shrunk picture's corners stand, as the preview showed them.
TEST_F(PastedLayer, APictureLargerThanTheCanvasShrunkBeforeOkKeepsItsCorners) {
    NewPainting(1024, 768);
    const int32_t w = 7000;
    const int32_t h = 5000;
    const int32_t block = 200;
    struct Corner {
        const char* name;
        int32_t x, y;              // the block's top-left in the picture
        CPixel colour;
        zCPoint landed;            // its outer cell on the canvas after OK
        zCPoint outside;           // the canvas cell beyond it
    } corners[] = {
        {"top left", 0, 0, 0xFFE01010u, {162, 134}, {161, 133}},
        {"top right", w - block, 0, 0xFF10C020u, {861, 134}, {862, 133}},
        {"bottom left", 0, h - block, 0xFF1020E0u, {162, 633}, {161, 634}},
        {"bottom right", w - block, h - block, 0xFFE0D010u, {861, 633}, {862, 634}},
    };
    auto* picture = new CImage(w, h);
    {
        CImNav nav(picture, nullptr);
        ASSERT_TRUE(nav.valid);
        nav.Fill(0);
        for (const Corner& c : corners)
            for (int32_t y = c.y; y < c.y + block; ++y)
                for (int32_t x = c.x; x < c.x + block; ++x) nav.Row(y)[x] = c.colour;
    }
    // The canvas takes the picture.
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgPasteAsTransform, nullptr, picture), kSuccess);
    harness.RunFor(600);
    ASSERT_EQ(Canvas().layerManager.CountAll(), 2);

    // The zoom tool's tenth: the preview draws the whole picture around the centre.
    CLayerTransformPreview* preview = GetLayerTransformPreview();
    ASSERT_NE(preview, nullptr);
    CLayerTransform tenth = preview->GetTransform();
    tenth.scale = 0.1f;
    preview->SetTransform(tenth);
    zCRect whole(0, 0, 1024, 768);
    ASSERT_EQ(preview->RenderLayers(Canvas().displayImage, &Canvas(), whole, preview->GetTransformTarget(),
                                    preview->GetTransformTargetFlag()),
              kSuccess);
    const zCPoint inward[] = {{10, 10}, {-10, 10}, {10, -10}, {-10, -10}};
    {
        CImNav shown(Canvas().displayImage, nullptr);
        for (size_t i = 0; i < 4; ++i) {
            const Corner& c = corners[i];
            EXPECT_EQ(shown.At(c.landed.x + inward[i].x, c.landed.y + inward[i].y), c.colour) << "preview, " << c.name;
        }
    }

    PressReturn();
    ASSERT_EQ(Canvas().layerManager.CountAll(), 2);
    auto* layer = dynamic_cast<CLayer*>(Canvas().layerManager.GetLayer(1));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetSize(), zCPoint(1024, 768));
    CPaintCellNav cells(layer->GetCells());
    const auto colourAt = [&](const zCPoint& p) {
        const CPaintCell* cell = cells.Seek(p.x, p.y);
        return cell ? cell->colour : 0u;
    };
    CImNav shown(Canvas().displayImage, nullptr);
    // Lighting moves a flat colour by a few steps.
    const auto near = [](CPixel a, CPixel b) {
        for (int32_t shift = 0; shift < 24; shift += 8)
            if (std::abs(static_cast<int32_t>((a >> shift) & 255) - static_cast<int32_t>((b >> shift) & 255)) > 24)
                return false;
        return true;
    };
    for (size_t i = 0; i < 4; ++i) {
        const Corner& c = corners[i];
        const zCPoint inside(c.landed.x + inward[i].x, c.landed.y + inward[i].y);
        EXPECT_EQ(colourAt(c.landed), c.colour) << c.name;
        EXPECT_EQ(colourAt(inside), c.colour) << c.name;
        EXPECT_EQ(colourAt(c.outside) >> 24, 0u) << c.name << ", outside";
        EXPECT_TRUE(near(shown.At(inside.x, inside.y), c.colour))
            << c.name << " shows " << std::hex << shown.At(inside.x, inside.y);
    }
    EXPECT_EQ(colourAt(zCPoint(512, 384)) >> 24, 0u) << "the picture's transparent middle";
}

}  // namespace
