/*
 * Composites single rows of paint layers and group lists over known backdrops and compares the
 * resulting pixels as hex text. The first tests draw one layer at a time; the later ones walk a
 * whole list bottom-up, carrying a current row pointer and an opacity multiplier from entry to
 * entry. A group's end marker lies below its members and opens the group, and its start marker
 * lies above them and closes it. After a full pass the pointer must be back at the caller's row,
 * or later layers would draw into a group's buffer.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/paint/layer/CLayer.h"
#include "app/paint/layer/CLayerBase.h"
#include "app/paint/layer/LayerBlend.h"
#include "framework/core/containers/zCArray.h"
#include "tests/app/paint/PaintCellFixtures.h"

namespace {

using namespace painttest;

std::string Hex(CPixel p) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", p);
    return text;
}

class LayerComposite : public ::testing::Test {};

// A paint layer of the size, without paper unless asked.
void SizeLayer(CLayer& layer, int32_t width, int32_t height, float paperAmount = 0.0f) {
    // A fatal assertion leaves only this helper, so after a failed SetSize the calling test still
    // runs on with the unsized layer.
    ASSERT_EQ(layer.SetSize(width, height), kSuccess);
    layer.paperAmount = paperAmount;
}

TEST_F(LayerComposite, PaperLiesUnderThePaint) {
    CLayer layer;
    SizeLayer(layer, 4, 2, 1.0f);
    CellAt(layer.cells, 1, 1) = Cell(0xFF0000FF, 10);
    // Alpha is zero while the colour bits and the amount are not, so the paper must show through
    // unchanged.
    CellAt(layer.cells, 2, 1) = Cell(0x00123456, 10);
    std::vector<CPixel> row(4, 0);
    layer.CompositeRow(0, 1, row.data(), 1.0f);
    EXPECT_EQ(Hex(row[0]), Hex(0xFFFFFFFA));
    EXPECT_EQ(Hex(row[1]), Hex(0xFF0000FF));
    EXPECT_EQ(Hex(row[2]), Hex(0xFFFFFFFA));
    EXPECT_EQ(Hex(row[3]), Hex(0xFFFFFFFA));
}

TEST_F(LayerComposite, OpacityAndVisibilityGateTheRow) {
    struct Row {
        const char* name;
        float opacity, multiplier, paperAmount;
        int32_t visible, effectiveVisibility;
        float effectiveOpacity;
        CPixel expected;
    } rows[] = {
        {"full paper", 1.0f, 1.0f, 1.0f, 1, 1, 1.0f, 0xFFFFFFFA},
        {"half opacity", 0.5f, 1.0f, 1.0f, 1, 1, 1.0f, 0x7FFFFFFA},
        {"half multiplier", 1.0f, 0.5f, 1.0f, 1, 1, 1.0f, 0x7FFFFFFA},
        {"half paper", 1.0f, 1.0f, 0.5f, 1, 1, 1.0f, 0x80FFFFFA},
        {"no paper, no paint", 1.0f, 1.0f, 0.0f, 1, 1, 1.0f, 0},
        {"opacity 0 draws not even paper", 0.0f, 1.0f, 1.0f, 1, 1, 1.0f, 0},
        {"hidden", 1.0f, 1.0f, 1.0f, 0, 1, 1.0f, 0},
        {"hidden by its group", 1.0f, 1.0f, 1.0f, 1, 0, 1.0f, 0},
        {"group opacity 0", 1.0f, 1.0f, 1.0f, 1, 1, 0.0f, 0},
    };
    // Each row changes one factor from the full-paper case. Half opacity and half multiplier both
    // scale alpha 255 to 127.5 and end at 0x7F, while half paper ends at 0x80, so the two paths
    // round differently.
    for (const Row& r : rows) {
        CLayer layer;
        SizeLayer(layer, 3, 1, r.paperAmount);
        layer.opacity = r.opacity;
        layer.visible = r.visible;
        layer.effectiveVisibility = r.effectiveVisibility;
        layer.effectiveOpacity = r.effectiveOpacity;
        std::vector<CPixel> row(3, 0);
        layer.CompositeRow(0, 0, row.data(), r.multiplier);
        EXPECT_EQ(Hex(row[2]), Hex(r.expected)) << r.name;
    }
    CLayer marker;
    SizeLayer(marker, 3, 1, 1.0f);
    // Size, paper and opacity would all allow drawing here; the kind alone must stop it.
    marker.kind = kLayerKindGroupOpen;
    std::vector<CPixel> row(3, 0);
    marker.CompositeRow(0, 0, row.data(), 1.0f);
    EXPECT_EQ(row[0], 0u) << "a layer that is not a paint layer draws nothing";
}

TEST_F(LayerComposite, LayerBlendModeAppliesToPaintAndPaper) {
    CLayer layer;
    SizeLayer(layer, 2, 1, 0.0f);
    layer.blendMode = kLayerBlendMultiply;
    CellAt(layer.cells, 0, 0) = Cell(0xFFFF0000);
    std::vector<CPixel> row(2, 0xFF808080);
    layer.CompositeRow(0, 0, row.data(), 1.0f);
    // Red is 0xFF times 0x80, which comes out as 0x7F after integer rounding; green and blue are
    // multiplied by zero. The second pixel has neither paint nor paper, so the backdrop stays.
    EXPECT_EQ(Hex(row[0]), Hex(0xFF7F0000));
    EXPECT_EQ(Hex(row[1]), Hex(0xFF808080));
}

// Layers of another size than the row: only the overlap is touched.
TEST_F(LayerComposite, RunsOverTheOverlapOfLayerAndRow) {
    struct Row {
        const char* name;
        int32_t layerWidth, layerHeight, rowWidth, row, drawn;
    } rows[] = {
        {"layer wider than the row", 300, 2, 100, 0, 100},
        {"layer narrower than the row", 50, 2, 100, 1, 50},
        {"row below the layer", 100, 2, 100, 2, 0},
        {"negative row", 100, 2, 100, -1, 0},
        {"layer width by default", 60, 1, -1, 0, 60},
    };
    for (const Row& r : rows) {
        CLayer layer;
        SizeLayer(layer, r.layerWidth, r.layerHeight, 1.0f);
        CellAt(layer.cells, r.layerWidth - 1, 0) = Cell(0xFF00FF00);
        const int32_t width = r.rowWidth < 0 ? r.layerWidth : r.rowWidth;
        // A guard pixel past the row's end must stay as it is.
        std::vector<CPixel> row(static_cast<size_t>(width) + 1, 0);
        // Full paper makes each covered pixel non-zero, so counting those gives the overlap: a 50
        // wide layer on a 100 wide row yields 50. A row width of -1 stands for the layer's own
        // width.
        layer.CompositeRow(0, r.row, row.data(), 1.0f, r.rowWidth);
        int32_t drawn = 0;
        for (int32_t x = 0; x < width; ++x) drawn += row[x] != 0;
        EXPECT_EQ(drawn, r.drawn) << r.name;
        EXPECT_EQ(row[width], 0u) << r.name;
    }
}

TEST_F(LayerComposite, DissolveIsTheSameInEveryPass) {
    const int32_t width = 64;
    CLayer layer;
    SizeLayer(layer, width, 4, 0.0f);
    layer.blendMode = kLayerBlendDissolve;
    // Repaints row 2 with one alpha and composites it over fresh white, so two calls differ only
    // by alpha and layer index.
    auto pass = [&](uint32_t alpha, int32_t index) {
        for (int32_t x = 0; x < width; ++x) CellAt(layer.cells, x, 2) = Cell((alpha << 24) | 0x0000FF);
        std::vector<CPixel> row(width, 0xFFFFFFFF);
        layer.CompositeRow(index, 2, row.data(), 1.0f);
        return row;
    };
    const std::vector<CPixel> first = pass(128, 3);
    EXPECT_EQ(first, pass(128, 3));
    int32_t kept = 0;
    for (int32_t x = 0; x < width; ++x) {
        const uint32_t seed = DissolveSeedRow(width, 2, 3) + static_cast<uint32_t>(x);
        // A pixel is kept when noise plus alpha exceeds 255: at alpha 128 that takes noise of 128
        // or more, at alpha 200 only 56 or more. The second set therefore contains the first. Kept
        // pixels become fully opaque and the others keep the backdrop, with no mixing.
        const bool expectKept = DissolveNoise(seed) + 128 > 255;
        EXPECT_EQ(Hex(first[x]), Hex(expectKept ? 0xFF0000FF : 0xFFFFFFFF)) << x;
        kept += expectKept;
    }
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, width);
    // More alpha keeps every pixel kept before, and more.
    const std::vector<CPixel> more = pass(200, 3);
    int32_t keptMore = 0;
    for (int32_t x = 0; x < width; ++x) {
        if (first[x] == 0xFF0000FF) {
            EXPECT_EQ(Hex(more[x]), Hex(0xFF0000FF)) << x;
        }
        keptMore += more[x] == 0xFF0000FF;
    }
    EXPECT_GT(keptMore, kept);
    for (CPixel p : pass(255, 3)) EXPECT_EQ(Hex(p), Hex(0xFF0000FF));
    EXPECT_NE(first, pass(128, 4)) << "another layer index dissolves differently";
}

// Drives one row through the layers bottom-up, as the renderer does.
void CompositeStack(zCArray<CLayerBase*>& layers, int32_t row, CPixel* dest, float* endMultiplier = nullptr) {
    // Both are passed on to the group markers, which may redirect the row and change the
    // multiplier for the entries that follow.
    CPixel* current = dest;
    float multiplier = 1.0f;
    for (int32_t i = 0; i < layers.size; ++i) {
        CLayerBase* layer = layers.data[i];
        if (!layer || !layer->GetEffectiveVisibility() || layer->GetEffectiveOpacity() == 0.0f) continue;
        if (layer->GetKind() == kLayerKindPaint) {
            static_cast<CLayer*>(layer)->CompositeRow(i, row, current, multiplier);
        } else {
            layer->CompositeGroupRow(layers, i, row, current, multiplier);
        }
    }
    EXPECT_EQ(current, dest) << "the row after the pass is the destination row";
    if (endMultiplier) *endMultiplier = multiplier;
}

// One group in list order: end marker at 0, red at 1, blue at 2, start marker at 3, which is why
// groupStart is 3. The list holds addresses of the struct's own members, so a Group must stay
// where it was built.
struct Group {
    CLayerBase end, start;
    CLayer red, blue;
    zCArray<CLayerBase*> layers;

    Group(int32_t startMode, float startOpacity) {
        for (CLayer* l : {&red, &blue}) {
            // Non-fatal checks are used because a fatal gtest assertion cannot stand in a
            // constructor.
            EXPECT_EQ(l->SetSize(2, 1), kSuccess);
            l->paperAmount = 0.0f;
        }
        CellAt(red.cells, 0, 0) = Cell(0xFFFF0000);
        CellAt(blue.cells, 0, 0) = Cell(0xFF0000FF);
        end.SetKind(kLayerKindGroupEnd);
        EXPECT_EQ(end.SetSize(2, 1), kSuccess);
        end.groupStart = 3;
        start.SetKind(kLayerKindGroupOpen);
        EXPECT_EQ(start.SetSize(2, 1), kSuccess);
        start.blendMode = startMode;
        start.opacity = startOpacity;
        EXPECT_EQ(kSuccess, layers.Add(&end));
        EXPECT_EQ(kSuccess, layers.Add(&red));
        EXPECT_EQ(kSuccess, layers.Add(&blue));
        EXPECT_EQ(kSuccess, layers.Add(&start));
    }
};

// The group's buffer keeps blue at full strength; the 0.5 is applied only when the start marker
// blends that buffer onto the outer row. Half-strength blue over white takes red and green from
// 0xFF to 0xAA.
TEST_F(LayerComposite, GroupWithItsOwnModeBlendsAsOneLayer) {
    Group g(kLayerBlendNormal, 0.5f);
    std::vector<CPixel> row(2, 0xFFFFFFFF);
    CompositeStack(g.layers, 0, row.data());
    // Blue covers red in the group's row; the group goes on at half strength.
    EXPECT_EQ(Hex(row[0]), Hex(0xFFAAAAFF));
    EXPECT_EQ(Hex(row[1]), Hex(0xFFFFFFFF));
    EXPECT_EQ(Hex(g.start.GetRowBuffer()[0]), Hex(0xFF0000FF));
}

// Here both members go straight onto the row at half strength, so red is not hidden by blue. Green
// is lowered twice, from 0xFF to 0xAA by red and then to 0x71 by blue. The start marker must set
// the multiplier back to 1 for layers above the group.
TEST_F(LayerComposite, PassThroughGroupScalesEachMember) {
    Group g(kLayerBlendPassThrough, 0.5f);
    std::vector<CPixel> row(2, 0xFFFFFFFF);
    float multiplier = 0;
    CompositeStack(g.layers, 0, row.data(), &multiplier);
    EXPECT_EQ(Hex(row[0]), Hex(0xFFAA71D7));
    EXPECT_EQ(multiplier, 1.0f);
}

TEST_F(LayerComposite, GroupMarkersThatDrawNothing) {
    struct Row {
        const char* name;
        int32_t startKind, groupStart, visible;
        float opacity;
    } rows[] = {
        {"start index outside the list", kLayerKindGroupOpen, 9, 1, 1.0f},
        {"start entry is a paint layer", kLayerKindGroupOpen, 1, 1, 1.0f},
        {"hidden group", kLayerKindGroupClosed, 3, 0, 1.0f},
        {"group opacity 0", kLayerKindGroupClosed, 3, 1, 0.0f},
    };
    for (const Row& r : rows) {
        Group g(kLayerBlendNormal, r.opacity);
        g.start.SetKind(r.startKind);
        g.start.visible = r.visible;
        g.end.groupStart = r.groupStart;
        std::vector<CPixel> row(2, 0xFFFFFFFF);
        // True when the end marker points at the real start marker. The group is then hidden or at
        // opacity 0, so the row stays white; otherwise opaque blue lands on it last.
        const bool drawsMembers = r.groupStart == 3;
        CompositeStack(g.layers, 0, row.data());
        // Without a start marker the members go straight onto the row.
        EXPECT_EQ(Hex(row[0]), Hex(drawsMembers ? 0xFFFFFFFF : 0xFF0000FF)) << r.name;
    }
}

// The outer row a start marker saved belongs to the pass that saved it: met again
// without its end marker, the start marker draws nothing and keeps the current row.
TEST_F(LayerComposite, StartMarkerDoesNotReuseAnOldRow) {
    Group g(kLayerBlendNormal, 1.0f);
    std::vector<CPixel> first(2, 0xFFFFFFFF);
    CompositeStack(g.layers, 0, first.data());
    ASSERT_EQ(Hex(first[0]), Hex(0xFF0000FF));
    // Resets the first row to white, so that a late write through the saved pointer would show up
    // as blue.
    first[0] = 0xFFFFFFFF;
    std::vector<CPixel> second(2, 0xFFFFFFFF);
    CPixel* current = second.data();
    float multiplier = 1.0f;
    g.start.CompositeGroupRow(g.layers, 3, 0, current, multiplier);
    EXPECT_EQ(current, second.data());
    EXPECT_EQ(Hex(first[0]), Hex(0xFFFFFFFF));
    EXPECT_EQ(Hex(second[0]), Hex(0xFFFFFFFF));
}

}  // namespace
