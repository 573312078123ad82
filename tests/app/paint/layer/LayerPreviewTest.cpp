/*
 * Checks how a layer draws its reduced preview and passes it on to a thumbnail view. A test sizes
 * the layer and its preview, paints cells or sets paper, lets UpdatePreview or RenderPreview fill
 * layer.preview, and compares pixels with Checker or with worked values. The thumbnail tests go
 * one step further: RefreshThumbnail renders the pending contentRect, copies the preview into the
 * fake view's image and invalidates the changed rectangle. Both groups depend on the global
 * gLayersChanged, which the fixture sets and puts back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/paint/layer/CLayer.h"
#include "app/paint/layer/CLayerBase.h"
#include "framework/core/base/zCValueRestore.h"
#include "framework/imaging/image/CImage8.h"
#include "tests/app/paint/PaintCellFixtures.h"
#include "tests/support/FakeThumbnailView.h"

namespace {

using namespace painttest;

// Pixels are compared as text so that a failure prints them in hex, with the leading zeros of a
// transparent pixel kept.
std::string Hex(CPixel p) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", p);
    return text;
}

// The checker colour of a preview pixel: light when exactly one phase is in its upper half.
CPixel Checker(int32_t x, int32_t y, int32_t width, int32_t height) {
    // The squares are 4 pixels wide and their phase counts from the preview's middle. In an 8x8
    // preview, pixel (5,1) gives (4+5)%8 = 1 and (4+1)%8 = 5, one phase in each half, so it is
    // light.
    const bool right = (width / 2 + x) % 8 >= 4;
    const bool lower = (height / 2 + y) % 8 >= 4;
    return right != lower ? 0xFFF0F0F0 : 0xFFE0E0E0;
}

class LayerPreview : public ::testing::Test {
protected:
    // A layer of the size whose preview has the given size.
    void Size(int32_t width, int32_t height, int32_t previewWidth, int32_t previewHeight) {
        ASSERT_EQ(layer.SetSize(width, height), kSuccess);
        ASSERT_EQ(layer.SetPreviewSize(previewWidth, previewHeight), kSuccess);
    }
    std::vector<CPixel> Preview() { return PictureOf(&layer.preview); }
    CPixel PreviewAt(int32_t x, int32_t y) { return Preview()[size_t(y) * layer.preview.width + x]; }

    CLayer layer;
    // RefreshThumbnail redraws everything while gLayersChanged is set, so a test starts with 0 and
    // the old value returns when the fixture is destroyed.
    zCValueRestore<int32_t> changed{&gLayersChanged, 0};
};

TEST_F(LayerPreview, BareLayerShowsTheCheckerboard) {
    // A size that is not a multiple of 8 makes the pattern start inside a square, at phase 6
    // across and 5 down.
    Size(12, 10, 12, 10);
    layer.paperFlag = 0;
    ASSERT_EQ(layer.UpdatePreview(layer.GetSize()), kSuccess);
    const std::vector<CPixel> pixels = Preview();
    for (int32_t y = 0; y < 10; ++y) {
        for (int32_t x = 0; x < 12; ++x) {
            ASSERT_EQ(Hex(pixels[size_t(y) * 12 + x]), Hex(Checker(x, y, 12, 10))) << x << "," << y;
        }
    }
}

TEST_F(LayerPreview, HalfPaperShowsAboutHalfItsColour) {
    Size(8, 8, 8, 8);
    layer.paperColour = 0xFF000000;
    layer.paperAmount = 0.5f;
    ASSERT_EQ(layer.UpdatePreview(layer.GetSize()), kSuccess);
    for (const CPixel p : Preview()) {
        // Black paper at half strength halves the checker: 0xE0 (224) gives 112 and 0xF0 (240)
        // gives 120. The bounds leave a few steps for rounding.
        const int32_t grey = static_cast<int32_t>(p & 255);
        EXPECT_EQ(p >> 24, 255u);
        EXPECT_GE(grey, 108);
        EXPECT_LE(grey, 122);
    }
}

TEST_F(LayerPreview, RedrawingAPartContinuesThePattern) {
    Size(16, 16, 16, 16);
    layer.paperFlag = 0;
    CellAt(layer.cells, 6, 5) = Cell(0xFF0000FF);
    ASSERT_EQ(layer.UpdatePreview(layer.GetSize()), kSuccess);
    const std::vector<CPixel> whole = Preview();
    // SetSize wipes the preview even at the same size, so what is nonzero afterwards came from the
    // partial render.
    EXPECT_EQ(kSuccess, layer.preview.SetSize(16, 16));  // cleared
    const zCRect part(5, 3, 11, 7);
    // The rectangle is half-open and the second argument is the full canvas size. The checker must
    // take its phase from the canvas and not from the part, or these 6x4 pixels would differ from
    // the whole drawing.
    ASSERT_EQ(layer.RenderPreview(part, zCFPoint(16, 16), nullptr, nullptr), kSuccess);
    const std::vector<CPixel> after = Preview();
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            const bool inside = x >= part.left && x < part.right && y >= part.top && y < part.bottom;
            ASSERT_EQ(Hex(after[size_t(y) * 16 + x]), Hex(inside ? whole[size_t(y) * 16 + x] : 0)) << x << "," << y;
        }
    }
    EXPECT_EQ(Hex(after[5 * 16 + 6]), Hex(0xFF0000FF));
}

TEST_F(LayerPreview, SmallReductionSamplesTheCells) {
    Size(8, 8, 8, 8);
    layer.paperFlag = 0;
    CellAt(layer.cells, 2, 3) = Cell(0xFFFF0000);
    CLayer other;
    ASSERT_EQ(other.SetSize(8, 8), kSuccess);
    CellAt(other.cells, 5, 1) = Cell(0xFF00FF00);
    // Only cell (5,1) is masked, at byte 1*8+5 = 13. The red cell (2,3) and the empty cell (0,0)
    // have mask 0 and take nothing from the other layer.
    std::vector<uint8_t> maskBytes(64, 0);
    maskBytes[1 * 8 + 5] = 255;
    auto mask = MakeGrey(8, 8, maskBytes);
    ASSERT_EQ(layer.RenderPreview(zCRect(0, 0, 8, 8), zCFPoint(8, 8), mask.get(), &other), kSuccess);
    EXPECT_EQ(Hex(PreviewAt(2, 3)), Hex(0xFFFF0000));
    // The empty cell moved toward green by the full mask (255 of 256) over the checker.
    EXPECT_EQ(Hex(PreviewAt(5, 1)), Hex(0xFF02FF02));
    EXPECT_EQ(Hex(PreviewAt(0, 0)), Hex(Checker(0, 0, 8, 8)));

    // A mask of another size is not used.
    auto small = MakeGrey(4, 4, std::vector<uint8_t>(16, 255));
    ASSERT_EQ(layer.RenderPreview(zCRect(0, 0, 8, 8), zCFPoint(8, 8), small.get(), &other), kSuccess);
    EXPECT_EQ(Hex(PreviewAt(5, 1)), Hex(Checker(5, 1, 8, 8)));
}

TEST_F(LayerPreview, LargeReductionAveragesTheCoveredCells) {
    // A fully transparent checker leaves the averaged cells as the only content, so their raw
    // alpha and colour can be checked.
    zCValueRestore<CPixel> light(&gPreviewCheckerLight, 0);
    zCValueRestore<CPixel> dark(&gPreviewCheckerDark, 0);
    Size(8, 8, 2, 2);
    layer.paperFlag = 0;
    for (int32_t i = 0; i < 4; ++i) {
        CellAt(layer.cells, i, 0) = Cell(0xFFFF0000);
        CellAt(layer.cells, i, 1) = Cell(0xFF0000FF);
    }
    // One cell of alpha 0x80 among 16 gives 128/16 = 8. The colour stays white because empty cells
    // lower the alpha but not the colour.
    CellAt(layer.cells, 7, 7) = Cell(0x80FFFFFF);
    ASSERT_EQ(layer.UpdatePreview(layer.GetSize()), kSuccess);
    // 16 positions, 8 of them opaque: half alpha, red and blue half each.
    EXPECT_EQ(Hex(PreviewAt(0, 0)), Hex(0x7F7F007F));
    EXPECT_EQ(Hex(PreviewAt(1, 0)), Hex(0));
    EXPECT_EQ(Hex(PreviewAt(1, 1)), Hex(0x08FFFFFF));
}

TEST_F(LayerPreview, NothingIsDrawnWithoutSomethingToDraw) {
    struct Row {
        const char* name;
        int32_t width, height;
        float canvasX, canvasY;
    } rows[] = {
        {"canvas narrower than 2", 4, 4, 1.5f, 4.0f},
        {"canvas lower than 2", 4, 4, 4.0f, 1.0f},
        {"empty map", 0, 4, 4.0f, 4.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CLayer l;
        ASSERT_EQ(l.SetSize(row.width, row.height), kSuccess);
        ASSERT_EQ(l.SetPreviewSize(4, 4), kSuccess);
        // Too small a canvas or a map without cells is not an error: the call succeeds and the
        // preview stays blank.
        EXPECT_EQ(l.RenderPreview(zCRect(0, 0, 4, 4), zCFPoint(row.canvasX, row.canvasY), nullptr, nullptr), kSuccess);
        EXPECT_EQ(PictureOf(&l.preview), std::vector<CPixel>(16, 0));
    }
}

class LayerThumbnail : public LayerPreview {
protected:
    void SetUp() override {
        Size(16, 16, 8, 8);
        layer.paperFlag = 0;
    }
    std::vector<CPixel> Shown() { return PictureOf(&view.image); }

    FakeThumbnailView view{8, 8};
    CLayerThumbnail record{&view, 0, 0, nullptr, nullptr};
};

TEST_F(LayerThumbnail, RedrawsOnlyTheChangedAreaWidenedByOnePixel) {
    layer.contentRect = zCRect(0, 0, 0, 0);
    // At two cells per preview pixel, cells 4 to 6 become pixels 2 to 3, and one more pixel on
    // each side gives 1 to 4. The refresh then empties contentRect, so the same area is not
    // pending again.
    layer.ExtendContentRect(zCRect(4, 4, 6, 6));
    ASSERT_EQ(layer.RefreshThumbnail(&record, layer.GetSize()), kSuccess);
    ASSERT_EQ(view.invalidated.size(), 1u);
    EXPECT_EQ(view.invalidated[0], zCRect(1, 1, 4, 4));
    EXPECT_EQ(layer.contentRect, zCRect(0, 0, 0, 0));
    const std::vector<CPixel> shown = Shown();
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            const bool inside = x >= 1 && x < 4 && y >= 1 && y < 4;
            ASSERT_EQ(Hex(shown[size_t(y) * 8 + x]), Hex(inside ? Checker(x, y, 8, 8) : 0)) << x << "," << y;
        }
    }
}

TEST_F(LayerThumbnail, ChangedLayersRedrawTheWholePreview) {
    gLayersChanged = 1;
    layer.contentRect = zCRect(4, 4, 6, 6);
    ASSERT_EQ(layer.RefreshThumbnail(&record, layer.GetSize()), kSuccess);
    ASSERT_EQ(view.invalidated.size(), 1u);
    EXPECT_EQ(view.invalidated[0], zCRect(0, 0, 8, 8));
    // Pixel (0,0) lies outside the widened pending area of 1 to 4, so its checker colour shows
    // that the flag overrode contentRect.
    EXPECT_EQ(Hex(Shown()[0]), Hex(Checker(0, 0, 8, 8)));
}

TEST_F(LayerThumbnail, CopyOnlyAndEmptyAreasCopyWithoutRendering) {
    struct Row {
        const char* name;
        int32_t copyOnly;
        zCRect pending;
    } rows[] = {{"copy-only", 1, zCRect(4, 4, 6, 6)}, {"nothing pending", 0, zCRect(0, 0, 0, 0)}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(kSuccess, layer.preview.SetSize(8, 8));
        CImNavOf<CPixel> nav(&layer.preview, nullptr);
        for (int32_t y = 0; y < 8; ++y) {
            // The marker differs from what rendering would draw here, so finding it in the view
            // shows that the preview was copied and not redrawn.
            for (int32_t x = 0; x < 8; ++x) nav.Row(y)[x] = 0x12345678;
        }
        layer.contentRect = row.pending;
        record.copyOnly = row.copyOnly;
        ASSERT_EQ(layer.RefreshThumbnail(&record, layer.GetSize()), kSuccess);
        EXPECT_EQ(Shown(), std::vector<CPixel>(64, 0x12345678));
    }
}

TEST_F(LayerThumbnail, NoWidgetImageDoesNothing) {
    view.withImage = 0;
    layer.contentRect = zCRect(4, 4, 6, 6);
    EXPECT_EQ(layer.RefreshThumbnail(&record, layer.GetSize()), kSuccess);
    EXPECT_TRUE(view.invalidated.empty());
    EXPECT_EQ(layer.RefreshThumbnail(nullptr, layer.GetSize()), kSuccess);
}

}  // namespace
