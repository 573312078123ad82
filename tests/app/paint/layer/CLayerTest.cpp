/*
 * Checks a single paint layer: defaults, sizes, ownership of the grain image, copying, wetting and
 * drying, surface priming, alpha masks, resizing and the paper settings message. The layer keeps
 * its paint in a sparse grid of tiles, which the tests write through CellAt and read back through
 * ReadCell. Grain images are shared between layers by reference count unless their held flag is
 * set, and WatchedGrain shows when the last reference goes. Messages sent by the layer are
 * collected by a RecordingBackbone, whose answer a test can choose. The global gLayersChanged is
 * shared, so the tests that check it leave it at 0.
 */
#include "app/paint/layer/CLayer.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/paint/paper/CCanvasInfo.h"
#include "app/paint/resample/PaintCellResample.h"
#include "framework/core/base/zCValueRestore.h"
#include "framework/imaging/draw/CRegion.h"
#include "tests/app/paint/PaintCellFixtures.h"
#include "tests/support/RecordingBackbone.h"
#include "tests/support/StringUnits.h"

namespace {

using namespace painttest;

// Messages carry pointers as a 64-bit number; this gives the number a test sends or expects.
int64_t Param(const void* p) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(p)); }

// A grain image that says when it is deleted.
struct WatchedGrain : CImage8 {
    using CImage8::CImage8;
    // Runs even when the image is deleted through a CImage8 pointer, since the base destructor is
    // virtual. The flag is optional: without one the image goes quietly.
    ~WatchedGrain() override {
        if (gone) *gone = true;
    }
    bool* gone = nullptr;
};

// The caller gets a raw pointer that nobody owns yet, meant for SetGrainImage. The flag has to
// outlive the image, because the destructor writes to it.
WatchedGrain* NewWatchedGrain(bool& gone, int32_t w = 1, int32_t h = 1, const std::vector<uint8_t>& values = {9}) {
    WatchedGrain* grain = ImageOf<WatchedGrain>(w, h, values).release();
    grain->gone = &gone;
    return grain;
}

TEST(PaintLayer, FreshLayer) {
    CLayer layer;
    EXPECT_EQ(layer.GetKind(), kLayerKindPaint);
    EXPECT_EQ(layer.GetVisible(), 1);
    EXPECT_EQ(layer.GetBlendMode(), 0);
    EXPECT_EQ(layer.GetPaperColour(), 0xFFFFFFFAu);
    EXPECT_EQ(layer.GetPaperAmount(), 1.0f);
    EXPECT_EQ(layer.GetPaperGloss(), 0.2f);
    EXPECT_EQ(layer.GetGrainDepth(), 0.5f);
    EXPECT_EQ(layer.GetGrainScale(), 0.5f);
    EXPECT_EQ(layer.GetPaperSheen(), 0.0f);
    EXPECT_EQ(layer.GetPaperFlag(), 1);
    EXPECT_EQ(layer.GetGrainImage(), nullptr);
    EXPECT_EQ(layer.GetSize(), zCPoint(0, 0));
    EXPECT_EQ(layer.GetCells(), &layer.cells);
}

TEST(PaintLayer, SetSizeGivesThePreviewTheProcessWideSize) {
    CLayer plain;
    ASSERT_EQ(plain.SetSize(300, 200), kSuccess);
    EXPECT_EQ(plain.GetWidth(), 300);
    EXPECT_EQ(plain.GetHeight(), 200);
    // With no process-wide preview size set, the preview is empty whatever the layer's own size.
    EXPECT_EQ(plain.GetPreview()->width, 0);

    zCValueRestore<zCPoint> previewSize(&gLayerPreviewSize, zCPoint(40, 30));
    CLayer layer;
    // The preview takes the global 40 by 30 as it stands, without regard to the 300 by 200
    // proportions of the layer.
    ASSERT_EQ(layer.SetSize(300, 200), kSuccess);
    EXPECT_EQ(layer.GetPreview()->width, 40);
    EXPECT_EQ(layer.GetPreview()->height, 30);
    EXPECT_EQ(layer.contentRect, zCRect(0, 0, 300, 200));
}

TEST(PaintLayer, PaperSettersMarkLayersChanged) {
    CLayer layer;
    struct Row {
        const char* name;
        void (*set)(CLayer&);
        int32_t marks;
    } rows[] = {
        {"paper colour", [](CLayer& l) { l.SetPaperColour(0xFF102030); }, 1},
        {"paper amount", [](CLayer& l) { l.SetPaperAmount(0.5f); }, 1},
        {"paper gloss", [](CLayer& l) { l.SetPaperGloss(0.9f); }, 0},
        {"grain depth", [](CLayer& l) { l.SetGrainDepth(-0.5f); }, 0},
    };
    for (const Row& row : rows) {
        // The flag stays up once raised, so it is cleared for each row. Otherwise gloss and grain
        // depth, which must not raise it, would show the mark left by the rows before them.
        gLayersChanged = 0;
        row.set(layer);
        EXPECT_EQ(gLayersChanged, row.marks) << row.name;
    }
    EXPECT_EQ(layer.GetPaperColour(), 0xFF102030u);
    EXPECT_EQ(layer.GetGrainDepth(), -0.5f);
    gLayersChanged = 0;
}

TEST(PaintLayer, GrainImageAnnouncedUnlessHeld) {
    RecordingBackbone backbone;
    CImage8* held = MakeGrey(2, 2, {1, 2, 3, 4}).release();
    // A held image belongs to someone else: the layer names it without an announcement and leaves
    // it alive when destroyed, so the test has to delete it.
    held->held = 1;
    {
        CLayer layer;
        ASSERT_EQ(layer.SetGrainImage(held), kSuccess);
        EXPECT_TRUE(backbone.messages.empty());
        EXPECT_EQ(layer.GetGrainImage(), held);
    }
    EXPECT_EQ(GreyOf(held), (std::vector<uint8_t>{1, 2, 3, 4})) << "a held image outlives the layer";
    delete held;

    CLayer layer;
    bool ownedGone = false;
    CImage8* owned = NewWatchedGrain(ownedGone);
    ASSERT_EQ(layer.SetGrainImage(owned), kSuccess);
    const auto taken = backbone.With(kMsgGrainImageTaken);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].sender, &layer);
    EXPECT_EQ(taken[0].param, Param(owned));
    EXPECT_EQ(taken[0].set, 1);
    // Naming it again changes nothing and announces nothing.
    ASSERT_EQ(layer.SetGrainImage(owned), kSuccess);
    EXPECT_EQ(backbone.With(kMsgGrainImageTaken).size(), 1u);
    EXPECT_EQ(owned->References(), 1);
    // Clearing the grain drops the single reference, and that deletes the image at once.
    ASSERT_EQ(layer.SetGrainImage(nullptr), kSuccess);
    EXPECT_TRUE(ownedGone) << "no reference is left";
}

// Two layers name one grain image; it goes with the last of them (ASan reports a
// double delete or a leak).
TEST(PaintLayer, CopyFromSharesTheGrainImage) {
    RecordingBackbone backbone;
    bool grainGone = false;
    CImage8* grain = NewWatchedGrain(grainGone, 2, 1, {10, 20});
    auto first = std::make_unique<CLayer>();
    ASSERT_EQ(first->SetSize(200, 10), kSuccess);
    ASSERT_EQ(first->SetGrainImage(grain), kSuccess);
    first->paperColour = 0xFF112233;
    first->paperGloss = 0.7f;
    first->grainDepth = -0.25f;
    first->paperSheen = 0.1f;
    first->grainScale = 0.9f;
    first->paperExtra = 3.0f;
    first->opacity = 0.4f;
    first->visible = 0;
    first->paperAmount = 0.6f;
    first->paperFlag = 0;
    first->blendMode = 12;
    first->heightCombineMode = 1;
    first->name = zCString(u"first");
    first->grainName = zCString(u"grain");
    // Column 150 lies beyond the first tile, which ends at 128, so the copy has to carry over more
    // than that tile.
    CellAt(first->cells, 150, 5) = Cell(0xFF445566, 7, 8, 9, 10);

    auto second = std::make_unique<CLayer>();
    ASSERT_EQ(second->CopyFrom(first.get()), kSuccess);
    EXPECT_EQ(second->GetSize(), zCPoint(200, 10));
    EXPECT_EQ(second->paperColour, 0xFF112233u);
    EXPECT_EQ(second->paperGloss, 0.7f);
    EXPECT_EQ(second->grainDepth, -0.25f);
    EXPECT_EQ(second->paperSheen, 0.1f);
    EXPECT_EQ(second->grainScale, 0.9f);
    EXPECT_EQ(second->paperExtra, 3.0f);
    EXPECT_EQ(second->opacity, 0.4f);
    EXPECT_EQ(second->visible, 0);
    EXPECT_EQ(second->paperAmount, 0.6f);
    EXPECT_EQ(second->paperFlag, 0);
    EXPECT_EQ(second->blendMode, 12);
    EXPECT_EQ(second->heightCombineMode, 1);
    EXPECT_EQ(second->name.Length(), 0) << "names are not copied";
    EXPECT_EQ(second->grainName.Length(), 0) << "grain names are not copied";
    EXPECT_TRUE(SameCell(ReadCell(second->cells, 150, 5), Cell(0xFF445566, 7, 8, 9, 10)));
    EXPECT_EQ(second->contentRect, zCRect(0, 0, 200, 10));
    EXPECT_EQ(second->GetGrainImage(), grain);
    EXPECT_EQ(grain->References(), 2);

    // The grain can still be read after this because the second layer keeps one of the two
    // references.
    first.reset();
    EXPECT_EQ(GreyOf(grain), (std::vector<uint8_t>{10, 20}));
    EXPECT_EQ(grain->References(), 1);
    // A copy from a layer without grain lets go of the image: the last reference.
    CLayer plain;
    ASSERT_EQ(second->CopyFrom(&plain), kSuccess);
    EXPECT_EQ(second->GetGrainImage(), nullptr);
    EXPECT_TRUE(grainGone) << "no reference is left";
}

// Every way a layer lets go of its grain image; the image goes with the last layer that
// names it, and a replacement image stays with the layer that took it.
TEST(PaintLayer, GrainImageGoesWithItsLastLayer) {
    RecordingBackbone backbone;
    // Each way is run on both layers in turn, so the references go from 2 to 1 to 0. The functions
    // take the unique_ptr itself, not the layer, so that one of them can delete the layer.
    struct Row {
        const char* name;
        void (*letGo)(std::unique_ptr<CLayer>& layer);
    } rows[] = {
        {"layer deleted", [](std::unique_ptr<CLayer>& layer) { layer.reset(); }},
        {"grain cleared", [](std::unique_ptr<CLayer>& layer) { ASSERT_EQ(layer->SetGrainImage(nullptr), kSuccess); }},
        {"another grain named",
         [](std::unique_ptr<CLayer>& layer) { ASSERT_EQ(layer->SetGrainImage(new CImage8(1, 1)), kSuccess); }},
        {"copied from a layer without grain",
         [](std::unique_ptr<CLayer>& layer) {
             CLayer plain;
             ASSERT_EQ(layer->CopyFrom(&plain), kSuccess);
         }},
    };
    for (const Row& row : rows) {
        bool gone = false;
        CImage8* grain = NewWatchedGrain(gone);
        auto first = std::make_unique<CLayer>();
        auto second = std::make_unique<CLayer>();
        ASSERT_EQ(first->SetGrainImage(grain), kSuccess);
        ASSERT_EQ(second->SetGrainImage(grain), kSuccess);
        row.letGo(first);
        EXPECT_FALSE(gone) << row.name << ": the second layer still names it";
        row.letGo(second);
        EXPECT_TRUE(gone) << row.name;
    }
}

TEST(PaintLayer, CopyFromNeedsTwoPaintLayers) {
    CLayer layer;
    CLayerBase marker;
    marker.SetKind(kLayerKindGroupOpen);
    EXPECT_EQ(layer.CopyFrom(&marker), kBadParameter);
    EXPECT_EQ(marker.CopyFrom(&layer), kBadParameter);
    CLayer other;
    ASSERT_EQ(other.SetSize(5, 5), kSuccess);
    // The kind decides, not the C++ type: this object is a CLayer, but as a group end it is
    // refused. Its width stays 5, so the refusal comes before anything is taken from the source,
    // which has no size.
    other.kind = kLayerKindGroupEnd;
    EXPECT_EQ(other.CopyFrom(&layer), kBadParameter);
    EXPECT_EQ(other.GetWidth(), 5);
    EXPECT_EQ(layer.CopyFrom(nullptr), kBadParameter);
}

TEST(PaintLayer, DryAndWetOnlyTouchExistingCells) {
    CLayer layer;
    ASSERT_EQ(layer.SetSize(300, 3), kSuccess);
    CellAt(layer.cells, 0, 0) = Cell(0xFF000000, 0, 100);
    CellAt(layer.cells, 1, 0) = Cell(0, 0, 0);
    // Colour and amount are 0, yet the last value of 5 is enough for the cell to count as painted
    // and get the full wetness of 65535. The cell before it, with nothing but zeros, stays dry.
    CellAt(layer.cells, 2, 0) = Cell(0, 0, 0, 0, 5);
    layer.WetPaintedCells();
    EXPECT_EQ(ReadCell(layer.cells, 0, 0).wetness, 65535);
    EXPECT_EQ(ReadCell(layer.cells, 1, 0).wetness, 0) << "an empty cell stays dry";
    EXPECT_EQ(ReadCell(layer.cells, 2, 0).wetness, 65535);
    // A width of 300 spans three tiles of 128, but wetting and drying work on tiles that exist and
    // create none, so the count stays 1.
    EXPECT_EQ(TileCount(layer.cells), 1);
    layer.DryCells();
    EXPECT_EQ(ReadCell(layer.cells, 0, 0).wetness, 0);
    EXPECT_EQ(ReadCell(layer.cells, 2, 0).wetness, 0);
    EXPECT_EQ(TileCount(layer.cells), 1);

    CRegion region;
    layer.AddTileRegion(region);
    ASSERT_EQ(region.rects.size, 1);
    // The region is made of whole tiles and is not clipped to the layer, which is just 3 cells
    // high.
    EXPECT_EQ(region.rects.data[0], zCRect(0, 0, 128, 128));
    layer.ClearPaint();
    EXPECT_EQ(TileCount(layer.cells), 0);
}

// Fills every cell through CellAt, which makes the tile a cell needs when it is not there yet.
void PaintAll(CLayer& layer, const CPaintCell& cell) {
    for (int32_t y = 0; y < layer.GetHeight(); ++y)
        for (int32_t x = 0; x < layer.GetWidth(); ++x) CellAt(layer.cells, x, y) = cell;
}

TEST(PaintLayer, PrimeSurfaceOnlyOnFullyOpaqueLayers) {
    // One cell that is missing or too translucent makes PrimeSurface leave the whole layer as it
    // is, and it still returns kSuccess. Alpha 0xFC is too low, while 0xFD passes in the next
    // test.
    struct Row {
        const char* name;
        bool leaveHole;
        uint32_t holeColour;
    } rows[] = {{"missing cell", true, 0}, {"translucent cell", false, 0xFC000000}};
    for (const Row& row : rows) {
        for (bool withGrain : {false, true}) {
            CLayer layer;
            ASSERT_EQ(layer.SetSize(3, 2), kSuccess);
            PaintAll(layer, Cell(0xFF808080, 5, 0, 1, 2));
            if (withGrain) {
                ASSERT_EQ(layer.SetGrainImage(MakeGrey(1, 1, {100}).release()), kSuccess);
            }
            // For the else branch alone: ClearTiles removes the tile this points into.
            CPaintCell* hole = &CellAt(layer.cells, 2, 1);
            if (row.leaveHole) {
                layer.cells.ClearTiles();
                CellAt(layer.cells, 0, 0) = Cell(0xFF808080, 5, 0, 1, 2);
            } else {
                hole->colour = row.holeColour;
            }
            EXPECT_EQ(layer.PrimeSurface(1000), kSuccess);
            EXPECT_TRUE(SameCell(ReadCell(layer.cells, 0, 0), Cell(0xFF808080, 5, 0, 1, 2)))
                << row.name << (withGrain ? " with grain" : "");
        }
    }
}

TEST(PaintLayer, PrimeSurfaceWithoutGrain) {
    CLayer layer;
    ASSERT_EQ(layer.SetSize(2, 1), kSuccess);
    // Without grain an amount is raised to the given level but not lowered: 3000 stays and 10
    // becomes 2000. Both cells also get full wetness, and their last two values go from 1 and 2 to
    // 250 and 0.
    CellAt(layer.cells, 0, 0) = Cell(0xFD102030, 3000, 0, 1, 2);
    CellAt(layer.cells, 1, 0) = Cell(0xFF102030, 10, 0, 1, 2);
    ASSERT_EQ(layer.PrimeSurface(2000), kSuccess);
    EXPECT_TRUE(SameCell(ReadCell(layer.cells, 0, 0), Cell(0xFD102030, 3000, 65535, 250, 0)));
    EXPECT_TRUE(SameCell(ReadCell(layer.cells, 1, 0), Cell(0xFF102030, 2000, 65535, 250, 0)));
}

// Grain 2 x 1 of {0, 200}: at grain scale 0.5 one cell steps one grain pixel, so the
// columns alternate between the two values; depth 0.5 gives 256.
TEST(PaintLayer, PrimeSurfaceRaisesAmountsByTheGrain) {
    struct Row {
        const char* name;
        float depth;
        // Each result is top - h. For g = 0 and 200 the first row gives 300 - 0 = 300 and 300 -
        // 200 = 100. In the second row h is -255 and -55, so the results are 100 + 255 = 355 and
        // 100 + 55 = 155. The third column wraps round to g = 0 again.
        uint16_t expected[3];
    } rows[] = {
        // top = (256 x 200 >> 8) + 100 = 300; h = 256 x g >> 8.
        {"grain", 0.5f, {300, 100, 300}},
        // depth -256: top = 100; h = -256 x (255 - g) >> 8.
        {"inverted grain", -0.5f, {355, 155, 355}},
    };
    for (const Row& row : rows) {
        CLayer layer;
        ASSERT_EQ(layer.SetSize(3, 2), kSuccess);
        // The amount of 50 lies below every expected value, so the raise shows in each cell.
        PaintAll(layer, Cell(0xFF000000, 50));
        layer.grainScale = 0.5f;
        layer.grainDepth = row.depth;
        ASSERT_EQ(layer.SetGrainImage(MakeGrey(2, 1, {0, 200}).release()), kSuccess);
        ASSERT_EQ(layer.PrimeSurface(100), kSuccess);
        for (int32_t y = 0; y < 2; ++y) {
            for (int32_t x = 0; x < 3; ++x) {
                EXPECT_TRUE(SameCell(ReadCell(layer.cells, x, y), Cell(0xFF000000, row.expected[x], 65535, 250, 0)))
                    << row.name << " at " << x << "," << y << ": " << ReadCell(layer.cells, x, y);
            }
        }
    }
}

TEST(PaintLayer, AlphaMaskOfThePaintedCells) {
    CLayer layer;
    zCPoint origin(-1, -1);
    EXPECT_EQ(layer.MakeAlphaMask(2, origin), nullptr) << "no map";
    ASSERT_EQ(layer.SetSize(200, 100), kSuccess);
    EXPECT_EQ(layer.MakeAlphaMask(2, origin), nullptr) << "nothing painted";
    CellAt(layer.cells, 10, 20) = Cell(0xC8000000);
    // The caller owns the mask. A margin of 2 around the cell (10, 20) gives 5 by 5 pixels
    // starting at (8, 18), so the cell sits at index 2 x 5 + 2 = 12 and holds its alpha, 0xC8 =
    // 200.
    std::unique_ptr<CImage8> mask(layer.MakeAlphaMask(2, origin));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(origin, zCPoint(8, 18));
    std::vector<uint8_t> expected(25, 0);
    expected[12] = 200;
    EXPECT_EQ(GreyOf(mask.get()), expected);

    // This cell stretches the box to columns 10 to 150 and rows 20 to 21, so without a margin the
    // mask is 141 by 2. Its alpha of 5 lands in the last pixel, index 141 + 140. The two cells lie
    // in different tiles.
    CellAt(layer.cells, 150, 21) = Cell(0x05000000);
    mask.reset(layer.MakeAlphaMask(0, origin));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(origin, zCPoint(10, 20));
    EXPECT_EQ(mask->width, 141);
    EXPECT_EQ(mask->height, 2);
    const std::vector<uint8_t> pixels = GreyOf(mask.get());
    EXPECT_EQ(pixels[0], 200);
    EXPECT_EQ(pixels[141 + 140], 5);
}

TEST(PaintLayer, ContentRectGrowsByUnion) {
    CLayer layer;
    layer.ExtendContentRect(zCRect(5, 5, 10, 10));
    EXPECT_EQ(layer.contentRect, zCRect(5, 5, 10, 10));
    // The union keeps the smaller left and top and the larger right and bottom, which gives (0, 5)
    // to (10, 20).
    layer.ExtendContentRect(zCRect(0, 8, 7, 20));
    EXPECT_EQ(layer.contentRect, zCRect(0, 5, 10, 20));
    // Left equals right, so the rect is empty although it has a height. Joining it with the next
    // one would wrongly pull the corner to (3, 3).
    layer.contentRect = zCRect(3, 3, 3, 9);
    layer.ExtendContentRect(zCRect(40, 40, 50, 50));
    EXPECT_EQ(layer.contentRect, zCRect(40, 40, 50, 50)) << "an empty rect is replaced";
}

TEST(PaintLayer, ResizeAndTransformKeepThePaint) {
    CLayer layer;
    ASSERT_EQ(layer.SetSize(10, 10), kSuccess);
    CellAt(layer.cells, 1, 1) = Cell(0xFF00FF00, 4);
    CLayerResize size;
    size.width = 20;
    size.height = 20;
    // The offset moves the paint inside the new size: cell (1, 1) goes to (1 + 5, 1 + 3) = (6, 4).
    size.offsetX = 5;
    size.offsetY = 3;
    ASSERT_EQ(layer.Resize(size), kSuccess);
    EXPECT_EQ(layer.GetSize(), zCPoint(20, 20));
    EXPECT_TRUE(SameCell(ReadCell(layer.cells, 6, 4), Cell(0xFF00FF00, 4)));

    CLayerTransform identity;
    // The target size is a separate argument, so even an identity transform changes the layer's
    // size, and the content rect then covers all of it.
    ASSERT_EQ(layer.TransformCells(identity, zCPoint(30, 30)), kSuccess);
    EXPECT_EQ(layer.GetSize(), zCPoint(30, 30));
    EXPECT_EQ(layer.contentRect, zCRect(0, 0, 30, 30));
}

TEST(PaintLayer, PaperSettingsMessage) {
    RecordingBackbone backbone;
    CLayer layer;
    ASSERT_EQ(layer.SetSize(4, 4), kSuccess);
    layer.paperAmount = 0.5f;
    layer.grainName = zCString(u"Rough");

    CCanvasInfo record;
    // The last argument picks the direction: 0 fills the record from the layer, 1 applies the
    // record to the layer. The amount goes out as a byte, 0.5 x 255 = 127.5 rounded to 128.
    // Reading sends no message.
    EXPECT_EQ(layer.HandleMessage(kMsgPaperSettings, nullptr, Param(&record), 0), 0);
    EXPECT_EQ(record.paperColour, 0xFFFFFFFAu);
    EXPECT_EQ(record.paperAmount, 128);
    EXPECT_EQ(record.paperGloss, 0.2f);
    EXPECT_EQ(UnitsOf(record.grainName), u"Rough");
    EXPECT_EQ(record.grainImage, nullptr);
    EXPECT_TRUE(backbone.messages.empty());
    EXPECT_EQ(layer.HandleMessage(kMsgPaperSettings, nullptr, 0, 1), 0) << "no record";
    EXPECT_EQ(layer.HandleMessage(0xFF001007, nullptr, Param(&record), 1), 0);

    // The record's own grain image: the layer takes a copy of it.
    std::unique_ptr<CImage8> presetGrain = MakeGrey(2, 2, {1, 2, 3, 4});
    record.paperColour = 0xFF203040;
    record.paperAmount = 51;
    record.grainScale = 0.75f;
    record.paperGloss = 0.5f;
    record.paperSheen = 0.25f;
    record.paperExtra = 2.0f;
    record.grainDepth = -0.5f;
    record.grainName = zCString(u"");
    record.grainImage = presetGrain.get();
    // An unusual answer shows whose result comes back: the 3 is what the backbone returns for the
    // refresh.
    backbone.answer = 3;
    gLayersChanged = 0;
    EXPECT_EQ(layer.HandleMessage(kMsgPaperSettings, nullptr, Param(&record), 1), 3);
    EXPECT_EQ(gLayersChanged, 1);
    EXPECT_EQ(layer.paperColour, 0xFF203040u);
    EXPECT_FLOAT_EQ(layer.paperAmount, 0.2f);
    EXPECT_EQ(layer.grainScale, 0.75f);
    EXPECT_EQ(layer.paperGloss, 0.5f);
    EXPECT_EQ(layer.paperSheen, 0.25f);
    EXPECT_EQ(layer.paperExtra, 2.0f);
    EXPECT_EQ(layer.grainDepth, -0.5f);
    EXPECT_EQ(layer.grainName.Length(), 0);
    ASSERT_NE(layer.grainImage, nullptr);
    // The layer has to hold a copy, since presetGrain stays with the test, which deletes it at the
    // end.
    EXPECT_NE(layer.grainImage, presetGrain.get());
    EXPECT_EQ(GreyOf(layer.grainImage), (std::vector<uint8_t>{1, 2, 3, 4}));
    // The grain is announced first and the refresh follows, so the canvas is redrawn with the new
    // image already in place.
    ASSERT_EQ(backbone.messages.size(), 2u);
    EXPECT_EQ(backbone.messages[0].id, kMsgGrainImageTaken);
    EXPECT_EQ(backbone.messages[1].id, kMsgRefreshCanvas);
    EXPECT_EQ(backbone.messages[1].sender, &layer);
    EXPECT_EQ(backbone.messages[1].param, 0);
    gLayersChanged = 0;

    // A quiet record's image is taken without the announcement, and stays the layer's.
    record.quiet = 1;
    backbone.messages.clear();
    // The quiet flag holds back the grain announcement but not the refresh. With held at 0 the
    // image is still deleted along with its last layer.
    EXPECT_EQ(layer.PaperSettings(&record, 1), 3) << "the refresh's answer";
    EXPECT_TRUE(backbone.With(kMsgGrainImageTaken).empty());
    ASSERT_NE(layer.grainImage, nullptr);
    EXPECT_EQ(layer.grainImage->held, 0);
    gLayersChanged = 0;
}

}  // namespace
