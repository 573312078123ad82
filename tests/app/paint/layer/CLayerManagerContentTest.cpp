/*
 * Checks how the layer manager changes and reads the paint in its layers: clearing, drying,
 * placing images, tracing, transforms and map export. A test builds a layer list from a short
 * shape string, seeds cells through CellAt, calls the manager, then compares cells, tile counts,
 * the fixture's log or the backbone's messages. Calls that work on the current layer need
 * currentIndex set first, which OneLayer does. Transform tests need a FakeLayerTransformPreview
 * alive during the call, since the manager takes the pending target from it and resets it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/imaging/pixel/CGammaTables.h"
#include "tests/app/paint/PaintCellFixtures.h"
#include "tests/app/paint/layer/LayerManagerFixture.h"
#include "tests/support/RecordingLayerServices.h"

namespace {

using painttest::Cell;
using painttest::CellAt;
using painttest::ReadCell;
using painttest::TileCount;

// The cast is unchecked, so index must name a paint layer and not a group marker.
CLayer* PaintAt(LayerManagerFixture& f, int32_t index) { return static_cast<CLayer*>(f.manager.layers.data[index]); }

// An image whose pixel (x, y) is opaque with x in red and y in green.
std::unique_ptr<CImage> Positions(int32_t w, int32_t h) {
    // Each coordinate has one byte, so positions stay distinct only up to 256 x 256; a larger y
    // would spill into red. Pixel (19, 9), for example, is 0xFF130900.
    auto image = std::make_unique<CImage>(w, h);
    CImNav nav(image.get(), nullptr);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) nav.At(x, y) = 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8;
    return image;
}

std::unique_ptr<CImage> Filled(int32_t w, int32_t h, CPixel colour) {
    auto image = std::make_unique<CImage>(w, h);
    CImNav nav(image.get(), nullptr);
    nav.Fill(colour);
    return image;
}

// A manager on a canvas of w x h with one paint layer "a", current.
void OneLayer(LayerManagerFixture& f, int32_t w, int32_t h) {
    // The canvas is sized before Build so that the layer is made at w x h.
    f.canvas.width = w;
    f.canvas.height = h;
    f.Build("a");
    f.manager.currentIndex = 0;
}

// ---- clearing, drying, wetting ----

TEST(LayerContent, ClearLayerRecordsTheWholeLayerThenEmptiesIt) {
    LayerManagerFixture f;
    f.Build("a E S:g");
    CellAt(*PaintAt(f, 0)->GetCells(), 3, 2) = Cell(0xFF112233, 40);
    EXPECT_EQ(f.manager.ClearLayer(0), kSuccess);
    // Clearing drops the tiles themselves and does not just zero their cells.
    EXPECT_EQ(TileCount(*PaintAt(f, 0)->GetCells()), 0);
    // The rectangle has to be saved before the cells go, or undo would have nothing to restore.
    // Step 1 is that save, and it covers the full 8 x 4 layer although only one cell was painted.
    EXPECT_EQ(f.log, (std::vector<std::string>{"start", "BeginPaintStep 0 0", "SavePaintRect 0 0", "EndPaintStep 0 0",
                                               "refresh 0"}));
    ASSERT_EQ(f.undo.steps.size(), 3u);
    EXPECT_EQ(f.undo.steps[1].rect, zCRect(0, 0, 8, 4));
    // Index 2 is the group's start marker, which has no paint to clear and is refused.
    EXPECT_EQ(f.manager.ClearLayer(2), kBadParameter);
}

TEST(LayerContent, DryAndWetOneLayerOrEveryPaintLayer) {
    const struct {
        const char* name;
        bool dry;
        int32_t index;
        // After the insertion below, expectedA is read from list index 0, which is layer b, and
        // expectedB from index 1, which is layer a.
        uint16_t expectedA;
        uint16_t expectedB;
    } cases[] = {
        {"dry one", true, 0, 0, 300},
        {"dry all", true, -1, 0, 0},
        {"wet one", false, 2, 300, 65535},
        {"wet all", false, -1, 65535, 65535},
        {"a marker changes nothing", true, 1, 300, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayerManagerFixture f;
        f.Build("a E S:g");
        ASSERT_EQ(f.manager.InsertLayer(0, kLayerKindPaint), kSuccess);  // b below: "b a E S:g"
        f.manager.UpdateGroupStates();
        // Indices now: 0 b, 1 a, 2 E, 3 S.
        CellAt(*PaintAt(f, 0)->GetCells(), 1, 1) = Cell(0xFF0000FF, 10, 300);
        // A starting wetness of 300 lies between the two results, so drying to 0, wetting to 65535
        // and leaving a layer alone can be told apart.
        CellAt(*PaintAt(f, 1)->GetCells(), 1, 1) = Cell(0xFF0000FF, 10, 300);
        // The table uses 1 for the marker and 2 for the second paint layer, while in the list the
        // marker E is at 2 and that paint layer at 1, so the two are swapped. "wet one" with 2
        // therefore wets index 1 and leaves index 0 at 300. 0 and -1 pass through.
        const int32_t index = c.index == 1 ? 2 : (c.index == 2 ? 1 : c.index);
        // Unlike ClearLayer, drying or wetting a marker succeeds and changes nothing.
        EXPECT_EQ(c.dry ? f.manager.DryLayers(index) : f.manager.WetLayers(index), kSuccess);
        EXPECT_EQ(ReadCell(*PaintAt(f, 0)->GetCells(), 1, 1).wetness, c.expectedA);
        EXPECT_EQ(ReadCell(*PaintAt(f, 1)->GetCells(), 1, 1).wetness, c.expectedB);
    }
}

// ---- placing an image into the current layer ----

TEST(LayerContent, PlaceImageOfTheLayersSizeCopiesEveryPixelAndFreesEmptyTiles) {
    LayerManagerFixture f;
    OneLayer(f, 200, 4);
    CPaintCellMap& map = *PaintAt(f, 0)->GetCells();
    // Tiles are 128 cells wide, so these two cells lie in different tiles. Their amount, wetness,
    // gloss and sheen are all nonzero, so the SameCell checks also show that placing an image
    // resets everything and not only the colour.
    CellAt(map, 150, 1) = Cell(0xFF00FF00, 900, 5000, 20, 30);
    CellAt(map, 2, 1) = Cell(0xFF00FF00, 900, 5000, 20, 30);
    // Opaque on the left tile, transparent over the whole right tile.
    auto image = std::make_unique<CImage>(200, 4);
    CImNav nav(image.get(), nullptr);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 128; ++x) nav.At(x, y) = 0xFF000000u | uint32_t(x);
    // With equal sizes the mode makes no difference. Even 9 copies pixel for pixel, whereas an
    // unknown mode with another image size leaves the layer empty.
    for (int32_t mode : {0, 3, 9}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(f.manager.PlaceImage(image.get(), mode, 0), kSuccess);
        EXPECT_TRUE(painttest::SameCell(ReadCell(map, 2, 1), Cell(0xFF000002)));
        EXPECT_TRUE(painttest::SameCell(ReadCell(map, 127, 3), Cell(0xFF00007F)));
        // The right tile held paint at (150, 1) but received only transparent pixels, so it is
        // freed and just the left one remains.
        EXPECT_EQ(TileCount(map), 1);
    }
}

TEST(LayerContent, PlaceImageModesOnASmallLayer) {
    struct Case {
        const char* name;
        int32_t mode;
        int32_t w;
        int32_t h;
        std::vector<std::pair<zCPoint, CPixel>> cells;  // expected colours; 0 empty, 1 painted
    };
    // Stretch maps cell 39 to column 39 x 20 / 40 = 19 and row 39 x 10 / 40 = 9. Fit scales by 2,
    // the smaller of 40 / 20 and 40 / 10, giving 40 x 20 with 10 empty rows above and below.
    // Centred 1:1 starts at ((40 - 20) / 2, (40 - 10) / 2) = (10, 15) and ends at (29, 24). The 60
    // x 60 image loses 10 pixels per side, so the layer's corners show pixels 10 and 49, hex 0A
    // and 31.
    const Case cases[] = {
        // A 20 x 10 image on a 40 x 40 layer.
        {"stretch covers the layer", 0, 20, 10, {{{0, 0}, 0xFF000000}, {{39, 39}, 0xFF130900}}},
        {"fit: rows 10..29 over the full width", 1, 20, 10,
         {{{5, 9}, 0}, {{0, 10}, 0xFF000000}, {{5, 29}, 1}, {{5, 30}, 0}}},
        {"centred 1:1", 3, 20, 10,
         {{{10, 15}, 0xFF000000}, {{29, 24}, 0xFF130900}, {{9, 15}, 0}, {{30, 24}, 0}, {{10, 14}, 0}}},
        // A 60 x 60 image centred on the 40 x 40 layer: its middle shows, cropped.
        {"centred 1:1 crops a larger image", 3, 60, 60, {{{0, 0}, 0xFF0A0A00}, {{39, 39}, 0xFF313100}}},
        {"unknown mode leaves the layer empty", 7, 20, 10, {{{0, 0}, 0}, {{20, 20}, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerManagerFixture f;
        OneLayer(f, 40, 40);
        CPaintCellMap& map = *PaintAt(f, 0)->GetCells();
        CellAt(map, 20, 20) = Cell(0xFFFFFFFF, 5);  // old paint goes in every mode
        auto image = Positions(c.w, c.h);
        EXPECT_EQ(f.manager.PlaceImage(image.get(), c.mode, 0), kSuccess);
        for (const auto& [at, colour] : c.cells) {
            const CPaintCell cell = ReadCell(map, at.x, at.y);
            // The values 0 and 1 only ask whether the cell has any alpha; other values must match
            // the colour exactly.
            if (colour <= 1) {
                EXPECT_EQ(cell.colour >> 24 != 0, colour == 1) << at.x << "," << at.y;
            } else {
                EXPECT_EQ(cell.colour, colour) << at.x << "," << at.y;
            }
            // A placed image brings colour without height, so the amount is 0 in painted and empty
            // cells alike.
            EXPECT_EQ(cell.amount, 0) << at.x << "," << at.y;
        }
        if (c.mode == 1) {
            // Every cell of rows 10..29 is painted, the rest are empty.
            int32_t painted = 0;
            // Counting the whole layer catches a row too many or too few that the sampled points
            // would miss.
            for (int32_t y = 0; y < 40; ++y)
                for (int32_t x = 0; x < 40; ++x) painted += (ReadCell(map, x, y).colour >> 24) != 0;
            EXPECT_EQ(painted, 40 * 20);
        }
    }
}

TEST(LayerContent, PlaceImageFillTakesTheImagesMiddleColumns) {
    // 20 x 10 into 40 x 40: the layer is covered from the image's columns 5..14.
    LayerManagerFixture f;
    OneLayer(f, 40, 40);
    // Fill scales by 4, the larger of 40 / 20 and 40 / 10, to 80 x 40. The 20 surplus columns on
    // each side are 20 / 4 = 5 image columns, so red and blue must vanish and only green may show.
    auto image = std::make_unique<CImage>(20, 10);
    CImNav nav(image.get(), nullptr);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 20; ++x) nav.At(x, y) = x < 5 ? 0xFFFF0000u : (x < 15 ? 0xFF00FF00u : 0xFF0000FFu);
    EXPECT_EQ(f.manager.PlaceImage(image.get(), 2, 0), kSuccess);
    CPaintCellMap& map = *PaintAt(f, 0)->GetCells();
    // Steps of 3 run from 0 to 39 exactly, so the edge columns, where red or blue would leak in
    // first, are among those checked.
    for (int32_t y = 0; y < 40; y += 3) {
        for (int32_t x = 0; x < 40; x += 3) {
            const CPaintCell cell = ReadCell(map, x, y);
            EXPECT_EQ(cell.colour & 0x00FFFFFFu, 0x0000FF00u) << x << "," << y;
            EXPECT_NE(cell.colour >> 24, 0u) << x << "," << y;
        }
    }
}

TEST(LayerContent, PlaceImageTiledRepeatsTheImage) {
    LayerManagerFixture f;
    OneLayer(f, 40, 40);
    auto image = Positions(7, 5);
    EXPECT_EQ(f.manager.PlaceImage(image.get(), 4, 0), kSuccess);
    CPaintCellMap& map = *PaintAt(f, 0)->GetCells();
    // The limits keep the compared cell inside the layer: x stays below 33 so that x + 7 is below
    // 40, and y below 35 so that y + 5 is. Only the 7 x 5 period is tested, not where the pattern
    // starts.
    for (int32_t y = 0; y < 35; y += 4) {
        for (int32_t x = 0; x < 33; x += 5) {
            EXPECT_NE(ReadCell(map, x, y).colour >> 24, 0u);
            EXPECT_EQ(ReadCell(map, x, y).colour, ReadCell(map, x + 7, y + 5).colour) << x << "," << y;
        }
    }
}

TEST(LayerContent, PlaceImageEarlyResults) {
    // Having nothing to do is not an error: a null image or a current index past the three layers
    // returns kSuccess. A marker as the current layer and an image without pixels do fail, each
    // with its own code.
    const struct {
        const char* name;
        int32_t current;
        bool image;
        bool pixels;
        zResult expected;
    } cases[] = {
        {"marker is current", 2, true, true, kBadParameter},
        {"no image", 0, false, true, kSuccess},
        {"image without pixels", 0, true, false, kOutOfMemory},
        {"current beyond the list", 5, true, true, kSuccess},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayerManagerFixture f;
        f.Build("a E S:g");
        f.manager.currentIndex = c.current;
        // Positions(8, 4) has the layer's size, so a placement that went ahead by mistake would
        // leave a tile for the count below to find.
        std::unique_ptr<CImage> image = c.pixels ? Positions(8, 4) : std::make_unique<CImage>();
        EXPECT_EQ(f.manager.PlaceImage(c.image ? image.get() : nullptr, 0, 1), c.expected);
        EXPECT_EQ(TileCount(*PaintAt(f, 0)->GetCells()), 0);
    }
}

TEST(LayerContent, PlaceImageMessageStretchesAndPrimes) {
    LayerManagerFixture f;
    OneLayer(f, 8, 4);
    auto image = Filled(4, 2, 0xFF808080);
    // The message carries the image pointer as a 64-bit integer; going through intptr_t keeps the
    // conversion valid where pointers are narrower.
    EXPECT_EQ(f.manager.HandleMessage(kMsgPlaceImage, nullptr, static_cast<int64_t>(reinterpret_cast<intptr_t>(image.get())), 1),
              kSuccess);
    EXPECT_EQ(f.backbone.messages.front().id, kMsgSetModified);
    // (7, 3) is the last cell of the 8 x 4 layer, so the 4 x 2 image must have been stretched to
    // reach it.
    const CPaintCell cell = ReadCell(*PaintAt(f, 0)->GetCells(), 7, 3);
    EXPECT_EQ(cell.colour, 0xFF808080u);
    // Primed: the opaque layer is wet and ready to paint on.
    EXPECT_EQ(cell.wetness, 65535);
}

// ---- a new layer from an image ----

TEST(LayerContent, AddLayerFromImageGoesAboveTheCurrentLayerWithItsPaper) {
    LayerManagerFixture f;
    f.Build("a b");
    f.manager.currentIndex = 0;
    // The preview is never handed to the manager; constructing it is enough for the manager to
    // find it, so it must outlive the call.
    FakeLayerTransformPreview preview;
    preview.target = 1;
    CLayer* below = PaintAt(f, 0);
    below->SetPaperColour(0xFF445566);
    below->SetGrainDepth(0.3f);
    below->SetPaperAmount(1.0f);
    auto* image = Positions(3, 2).release();  // not held: the manager deletes it
    EXPECT_EQ(f.manager.AddLayerFromImage(image), kSuccess);
    EXPECT_EQ(f.Shape(), "a|_|b");
    EXPECT_EQ(f.manager.currentIndex, 1);
    CLayer* added = PaintAt(f, 1);
    // The layer takes the image's own 3 x 2 size and not the canvas size, so pixels are copied 1:1
    // and cell (2, 1) is exactly 0xFF020100.
    EXPECT_EQ(added->GetWidth(), 3);
    EXPECT_EQ(added->GetHeight(), 2);
    EXPECT_EQ(added->GetPaperColour(), 0xFF445566u);
    EXPECT_EQ(added->GetGrainDepth(), 0.3f);
    // The paper amount is the exception to what is inherited: it starts at 0 although the layer
    // below has 1.
    EXPECT_EQ(added->GetPaperAmount(), 0.0f);
    EXPECT_EQ(ReadCell(*added->GetCells(), 2, 1).colour, 0xFF020100u);
    EXPECT_EQ(preview.calls, (std::vector<std::string>{"reset"}));
}

TEST(LayerContent, AddLayerFromImageKeepsAHeldImageAndRefusesAnEmptyOne) {
    LayerManagerFixture f;
    f.Build("a");
    auto held = Positions(2, 2);
    // Marks the image as owned elsewhere. Without it the manager would delete the image and the
    // unique_ptr would free it a second time; reading the width afterwards relies on it still
    // being alive.
    held->held = 1;
    EXPECT_EQ(f.manager.AddLayerFromImage(held.get()), kSuccess);
    EXPECT_EQ(held->width, 2);
    EXPECT_EQ(f.manager.AddLayerFromImage(nullptr), kBadParameter);
    EXPECT_EQ(f.manager.AddLayerFromImage(new CImage()), kBadParameter);
    EXPECT_EQ(f.Shape(), "a|_");
}

// ---- the tracing image as wet paint ----

TEST(LayerContent, TracingImagePaintsWetPaintOverTheLayer) {
    LayerManagerFixture f;
    OneLayer(f, 8, 4);
    CPaintCellMap& map = *PaintAt(f, 0)->GetCells();
    // One painted cell lies under each half of the image, to compare covered paint with paint
    // under transparent pixels.
    CellAt(map, 1, 1) = Cell(0xFFFF0000, 1000, 0, 200, 100);
    CellAt(map, 6, 1) = Cell(0xFFFF0000, 1000, 0, 200, 100);
    // Left half half-transparent blue, right half fully transparent.
    auto image = std::make_unique<CImage>(8, 4);
    CImNav nav(image.get(), nullptr);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) nav.At(x, y) = 0x800000FFu;
    EXPECT_EQ(f.manager.ApplyTracingImage(image.get(), 0, 0.5f, zCPoint()), kSuccess);
    const CPaintCell covered = ReadCell(map, 1, 1);
    // Alpha 0x80 leaves half of the old surface: amount 1000 becomes 500, gloss 200 becomes 100
    // and sheen 100 becomes 50. Wetness is not blended but goes straight to its maximum.
    EXPECT_EQ(covered.amount, 500);
    EXPECT_EQ(covered.gloss, 100);
    EXPECT_EQ(covered.sheen, 50);
    EXPECT_EQ(covered.wetness, 65535);
    EXPECT_NE(covered.colour & 0xFF, 0u);  // blue laid over the red
    // Under a transparent pixel only the wetness changes, from 0 to 65535, so existing paint is
    // wetted even where the image adds none.
    const CPaintCell under = ReadCell(map, 6, 1);
    EXPECT_TRUE(painttest::SameCell(under, Cell(0xFFFF0000, 1000, 65535, 200, 100)));
    EXPECT_EQ(f.log, (std::vector<std::string>{"BeginPaintStep 0 0", "SavePaintRect 0 0", "EndPaintStep 0 0"}));
}

TEST(LayerContent, TracingImageMakesNoTileUnderTransparentParts) {
    LayerManagerFixture f;
    OneLayer(f, 200, 4);
    // Paint only in the right tile, where the image is transparent: no left tile is made.
    auto image = std::make_unique<CImage>(200, 4);
    CImNav nav(image.get(), nullptr);
    // Starting at 130 keeps every opaque pixel to the right of the tile border at 128.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 130; x < 200; ++x) nav.At(x, y) = 0xFF00FF00u;
    EXPECT_EQ(f.manager.ApplyTracingImage(image.get(), 0, 0.5f, zCPoint()), kSuccess);
    CPaintCellMap& map = *PaintAt(f, 0)->GetCells();
    // PeekCell returns null where there is no tile, which tells a missing tile from one that is
    // merely empty.
    EXPECT_EQ(painttest::PeekCell(map, 10, 1), nullptr);
    EXPECT_EQ(ReadCell(map, 150, 1).colour, 0xFF00FF00u);
}

TEST(LayerContent, TracingImagePlacementsSampleTheImage) {
    // Stretch reads (6 x 4 / 8, 4 x 2 / 8) = (3, 1). Fit doubles the image to 8 x 4 and starts at
    // row 2, so (2, 2) reads (1, 0) and row 0 is outside. At scale 0.5 the last two cases draw the
    // image pixel for pixel from the centred corner (2, 3). The offset moves that to (3, 4), so
    // (4, 5) reads (1, 1); tiled, (0, 0) is (-2, -3) from the corner and wraps to (2, 1).
    const struct {
        const char* name;
        int32_t mode;
        float scale;
        zCPoint offset;
        zCPoint at;
        CPixel expected;
    } cases[] = {
        // A 4 x 2 image on an 8 x 8 layer.
        {"stretch", 0, 0.5f, {0, 0}, {6, 4}, 0xFF030100},
        {"fit, centred", 1, 0.5f, {0, 0}, {2, 2}, 0xFF010000},
        {"fit, outside the image", 1, 0.5f, {0, 0}, {2, 0}, 0},
        {"scaled 1:1 moved by the offset", 3, 0.5f, {1, 1}, {4, 5}, 0xFF010100},
        {"tiled wraps", 4, 0.5f, {0, 0}, {0, 0}, 0xFF020100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayerManagerFixture f;
        OneLayer(f, 8, 8);
        auto image = Positions(4, 2);
        EXPECT_EQ(f.manager.ApplyTracingImage(image.get(), c.mode, c.scale, c.offset), kSuccess);
        EXPECT_EQ(ReadCell(*PaintAt(f, 0)->GetCells(), c.at.x, c.at.y).colour, c.expected);
    }
}

// ---- the pending layer transform ----

// Paints (2, 1) in every paint layer; after the transform (a shift of three cells) the
// layers whose cell moved are listed.
std::string MovedLayers(LayerManagerFixture& f) {
    std::string out;
    for (int32_t i = 0; i < f.manager.layers.size; ++i) {
        // Markers must be skipped, as PaintAt may only be used on paint layers.
        if (f.manager.layers.data[i]->GetKind() != kLayerKindPaint) continue;
        // The shift takes the cell to (5, 1), so colour 0 at the old place means the layer moved.
        // Indices are joined without a separator, which reads clearly only while they have one
        // digit.
        if (ReadCell(*PaintAt(f, i)->GetCells(), 2, 1).colour == 0) out += std::to_string(i);
    }
    return out;
}

TEST(LayerContent, ApplyLayerTransformChangesOnlyItsTargets) {
    // The list is 0 a, 1 E, 2 b, 3 S, 4 c, 5 d. Target -1 means every paint layer and -2 means
    // nothing pending; a start marker such as 3 stands for its members, here only b.
    const struct {
        const char* name;
        int32_t target;
        const char* moved;
    } cases[] = {
        {"every paint layer", -1, "0245"},
        {"a group's members", 3, "2"},
        {"one paint layer", 5, "5"},
        {"an end marker: nothing", 1, ""},
        {"nothing pending", -2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayerManagerFixture f;
        f.Build("a E b S:g c d");
        for (int32_t i : {0, 2, 4, 5}) CellAt(*PaintAt(f, i)->GetCells(), 2, 1) = Cell(0xFF0000FF, 100);
        FakeLayerTransformPreview preview;
        preview.target = c.target;
        preview.transform.offset = zCFPoint(3, 0);
        // Building the list may already have posted messages, and the exact count below must see
        // only those of the transform.
        f.backbone.messages.clear();
        EXPECT_EQ(f.manager.ApplyLayerTransform(), kSuccess);
        EXPECT_EQ(MovedLayers(f), c.moved);
        // The pending target is reset even when no layer moved, so the same transform cannot be
        // applied twice.
        EXPECT_EQ(preview.target, -2);
        if (c.target != -2) {
            // The painting is marked modified once a layer took the transform.
            const size_t marked = std::string(c.moved).empty() ? 0 : 1;
            // The refresh is sent whenever a transform was pending, even for the end marker; the
            // modified message follows only if a layer moved.
            ASSERT_EQ(f.backbone.messages.size(), 1u + marked);
            EXPECT_EQ(f.backbone.messages[0].id, kMsgRefreshCanvas);
            EXPECT_EQ(f.backbone.messages[0].param, 1);
            if (marked) EXPECT_EQ(f.backbone.messages[1].id, kMsgSetModified);
        }
    }
}

TEST(LayerContent, FinishLayerTransformRecordsItsUndoThenApplies) {
    // For existing layers the undo entry is logged before the refresh, while the old state can
    // still be recorded. An imported layer has no earlier state to return to, so its commit is
    // logged after the refresh instead.
    const struct {
        const char* name;
        int32_t target;
        int32_t made;
        std::vector<std::string> log;
    } cases[] = {
        {"all layers", -1, 0, {"RecordAllTransform 0 0", "refresh 1"}},
        {"a group", 3, 0, {"RecordGroupTransform 3 0", "refresh 1"}},
        {"a paint layer", 5, 0, {"BeginPaintStep 0 5", "SavePaintRect 0 0", "EndPaintStep 0 0", "refresh 1"}},
        {"an imported layer", 5, 1, {"refresh 1", "RecordLayerCommitted 5 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayerManagerFixture f;
        f.Build("a E b S:g c d");
        FakeLayerTransformPreview preview;
        preview.target = c.target;
        preview.targetFlag = c.made;
        // The parameter 1 confirms the transform; 0 cancels it, as the next test does.
        f.manager.HandleMessage(kMsgFinishTransform, nullptr, 1, 1);
        EXPECT_EQ(f.log, c.log);
        EXPECT_EQ(preview.target, -2);
        if (c.made) {
            // A committed import also becomes the current layer.
            EXPECT_EQ(f.manager.currentIndex, 5);
        }
    }
}

TEST(LayerContent, CancellingATransformDeletesAnImportedLayer) {
    LayerManagerFixture f;
    f.Build("a b");
    FakeLayerTransformPreview preview;
    preview.target = 1;
    // The flag says that layer 1 was created for this transform, which is why cancelling removes
    // it. The log then holds only a refresh and no undo entry.
    preview.targetFlag = 1;
    f.manager.HandleMessage(kMsgFinishTransform, nullptr, 0, 1);
    EXPECT_EQ(f.Shape(), "a");
    EXPECT_EQ(preview.target, -2);
    EXPECT_EQ(f.log, (std::vector<std::string>{"refresh 0"}));

    // A transform of existing layers is abandoned without touching the list.
    f.Build("c");
    // Build appended c to the remaining a. With the flag at 0 the target existed before the
    // transform, so cancelling must leave it in the list.
    preview.target = 0;
    preview.targetFlag = 0;
    f.manager.FinishLayerTransform(0);
    EXPECT_EQ(f.Shape(), "a|c");
}

// ---- layer maps ----

struct Maps {
    CImage colour;
    CImage8 relief;
    CImage8 gloss;
    CImage8 sheen;
    // The request holds plain pointers to the images here, so this object must outlive it. The
    // images start without a size; the export gives them that of the layer.
    CLayerMapsRequest Request(int32_t index, int32_t fullPaper) {
        CLayerMapsRequest r;
        r.layerIndex = index;
        r.colour = &colour;
        r.relief = &relief;
        r.gloss = &gloss;
        r.sheen = &sheen;
        r.fullPaper = fullPaper;
        return r;
    }
};

TEST(LayerContent, ExportLayerMapsWithoutGrainNormalisesThePaintHeights) {
    LayerManagerFixture f;
    OneLayer(f, 4, 2);
    CLayer* layer = PaintAt(f, 0);
    layer->SetPaperColour(0xFF102030);
    layer->SetPaperAmount(0.0f);
    CellAt(*layer->GetCells(), 0, 0) = Cell(0xFF0000FF, 100, 0, 7, 9);
    // Height is weighted by alpha: 200 x 128 = 25600 is the peak and becomes 255, while the opaque
    // cell's 100 x 255 = 25500 becomes 25500 x 255 / 25600 = 254.
    CellAt(*layer->GetCells(), 1, 0) = Cell(0x80FF0000, 200, 0, 3, 4);
    Maps maps;
    CLayerMapsRequest request = maps.Request(0, 0);
    EXPECT_EQ(f.manager.ExportLayerMaps(request), kSuccess);
    // With fullPaper 0 and no paper amount, unpainted cells keep the paper's colour but get alpha
    // 0.
    EXPECT_EQ(painttest::PictureOf(&maps.colour),
              (std::vector<CPixel>{0xFF0000FF, 0x80FF0000, 0x00102030, 0x00102030, 0x00102030, 0x00102030,
                                   0x00102030, 0x00102030}));
    // Heights 100 x 255 and 200 x 128 over 0 .. 25600.
    EXPECT_EQ(painttest::GreyOf(&maps.relief), (std::vector<uint8_t>{254, 255, 0, 0, 0, 0, 0, 0}));
    // Gloss and sheen are written as stored, not weighted by alpha: the half-transparent cell
    // still gives 3 and 4.
    EXPECT_EQ(painttest::GreyOf(&maps.gloss), (std::vector<uint8_t>{7, 3, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(painttest::GreyOf(&maps.sheen), (std::vector<uint8_t>{9, 4, 0, 0, 0, 0, 0, 0}));
}

TEST(LayerContent, ExportLayerMapsOfAFlatLayerWritesReliefZero) {
    LayerManagerFixture f;
    OneLayer(f, 4, 2);
    CLayer* layer = PaintAt(f, 0);
    layer->SetPaperColour(0xFF102030);
    layer->SetPaperGloss(0.5f);
    // A uniform grain makes all heights equal, so there is no range to normalise over and the
    // relief must come out as 0.
    auto grain = painttest::MakeGrey(2, 2, {100, 100, 100, 100});
    // The canvas gets a plain pointer, so the test keeps ownership and grain has to live through
    // the export.
    f.canvas.grain = grain.get();
    Maps maps;
    CLayerMapsRequest request = maps.Request(0, 1);
    EXPECT_EQ(f.manager.ExportLayerMaps(request), kSuccess);
    EXPECT_EQ(painttest::GreyOf(&maps.relief), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(painttest::PictureOf(&maps.colour), std::vector<CPixel>(8, 0xFF102030));
    // A paper gloss of 0.5 is 127.5 of 255 and rounds up to 128.
    EXPECT_EQ(painttest::GreyOf(&maps.gloss), std::vector<uint8_t>(8, 128));
}

TEST(LayerContent, ExportLayerMapsWithGrainAddsTheGrainRelief) {
    LayerManagerFixture f;
    OneLayer(f, 4, 1);
    CLayer* layer = PaintAt(f, 0);
    layer->SetGrainDepth(0.5f);
    layer->SetGrainScale(0.5f);
    // Each of the four grain values falls on one cell. Normalising gives (20 - 10) x 255 / (40 -
    // 10) = 85 for the second cell.
    auto grain = painttest::MakeGrey(4, 1, {10, 20, 30, 40});
    f.canvas.grain = grain.get();
    Maps maps;
    CLayerMapsRequest request = maps.Request(0, 1);
    EXPECT_EQ(f.manager.ExportLayerMaps(request), kSuccess);
    // Grain heights 255 x g x 256 >> 8 rise evenly: 0, 85, 170, 255 after normalising.
    EXPECT_EQ(painttest::GreyOf(&maps.relief), (std::vector<uint8_t>{0, 85, 170, 255}));
    // The same request can be used again with images that already have their size.
    EXPECT_EQ(f.manager.ExportLayerMaps(request), kSuccess);
    f.Build("E S:g");
    // Build appended the markers after the paint layer, so index 1 is now the end marker, which
    // has no maps to export.
    request.layerIndex = 1;
    EXPECT_EQ(f.manager.ExportLayerMaps(request), kBadParameter);
}

}  // namespace
