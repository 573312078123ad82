/*
 * Exercises CLayerBase on its own, as a marker layer without paint: defaults, sizing with its
 * one-row buffer, group state, plain setters and copying between layers. Each test builds its own
 * layers, so the only shared state is the global gLayersChanged. The setter test puts that back to
 * 0 before each watched call, so a 1 afterwards can only come from that call.
 */
#include "app/paint/layer/CLayerBase.h"

#include <gtest/gtest.h>

#include "tests/support/FailingAlloc.h"

namespace {

TEST(LayerBase, FreshMarker) {
    CLayerBase layer;
    EXPECT_EQ(layer.GetKind(), -1);
    EXPECT_EQ(layer.GetWidth(), 0);
    EXPECT_EQ(layer.GetHeight(), 0);
    EXPECT_EQ(layer.GetSize(), zCPoint(0, 0));
    EXPECT_EQ(layer.GetRowBuffer(), nullptr);
    EXPECT_EQ(layer.GetOpacity(), 1.0f);
    EXPECT_EQ(layer.GetVisible(), 1);
    EXPECT_EQ(layer.GetBlendMode(), 0);
    EXPECT_EQ(layer.GetHeightCombineMode(), 0);
    EXPECT_EQ(layer.GetName().Length(), 0);
    EXPECT_EQ(layer.GetGroupStart(), -1);
    EXPECT_EQ(layer.GetEffectiveOpacity(), 1.0f);
    EXPECT_EQ(layer.GetEffectiveVisibility(), 1);
    EXPECT_EQ(layer.HandleMessage(0xFF001006, nullptr, 0, 1), 0);
}

TEST(LayerBase, SetSizeGivesAClearedRow) {
    CLayerBase layer;
    ASSERT_EQ(layer.SetSize(5, 7), kSuccess);
    EXPECT_EQ(layer.GetWidth(), 5);
    EXPECT_EQ(layer.GetHeight(), 7);
    // GetSize is separate from the width and height: it stays (0, 0) after a 5 x 7 resize.
    EXPECT_EQ(layer.GetSize(), zCPoint(0, 0));
    // Dirties the last pixel of the old row, so the zeros after growing to 6 show that the
    // contents are not carried over.
    layer.GetRowBuffer()[4] = 0xFFFFFFFF;
    ASSERT_EQ(layer.SetSize(6, 7), kSuccess);
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(layer.GetRowBuffer()[x], 0u) << x;

    // A width of 0 is a valid size: it leaves no row buffer, yet the height is still stored.
    ASSERT_EQ(layer.SetSize(0, 3), kSuccess);
    EXPECT_EQ(layer.GetRowBuffer(), nullptr);
    EXPECT_EQ(layer.GetHeight(), 3);

    CLayerResize size;
    size.width = 9;
    size.height = 2;
    ASSERT_EQ(layer.Resize(size), kSuccess);
    EXPECT_EQ(layer.GetWidth(), 9);
    EXPECT_EQ(layer.GetHeight(), 2);
}

TEST(LayerBase, SetSizeFailureKeepsTheHeight) {
    CLayerBase layer;
    {
        FailingAlloc failing(0);
        EXPECT_EQ(layer.SetSize(100, 40), kOutOfMemory);
    }
    // The height is stored although the row allocation failed, while the width stays 0 to match
    // the absent row.
    EXPECT_EQ(layer.GetHeight(), 40);
    EXPECT_EQ(layer.GetWidth(), 0);
    EXPECT_EQ(layer.SetSize(-1, 4), kBadParameter);
}

TEST(LayerBase, GroupStateRoundTripNeverChangesTheKind) {
    CLayerBase layer;
    layer.SetKind(kLayerKindGroupEnd);
    CLayerGroupState in;
    in.layerIndex = 77;
    in.kind = kLayerKindGroupOpen;
    in.depth = 2;
    in.groupStart = 9;
    in.effectiveOpacity = 0.25f;
    in.listed = 0;
    in.effectiveVisibility = 0;
    layer.SetGroupState(in);
    // The incoming kind, kLayerKindGroupOpen, is ignored, because SetGroupState must not turn one
    // marker into another.
    EXPECT_EQ(layer.GetKind(), kLayerKindGroupEnd);

    CLayerGroupState out;
    out.layerIndex = 5;
    layer.GetGroupState(out);
    // The layer does not report an index: out keeps its own 5 instead of receiving the 77 passed
    // in earlier.
    EXPECT_EQ(out.layerIndex, 5);
    EXPECT_EQ(out.kind, kLayerKindGroupEnd);
    EXPECT_EQ(out.depth, 2);
    EXPECT_EQ(out.groupStart, 9);
    EXPECT_EQ(out.effectiveOpacity, 0.25f);
    EXPECT_EQ(out.listed, 0);
    EXPECT_EQ(out.effectiveVisibility, 0);

    layer.SetGroupState(out);
    CLayerGroupState again;
    layer.GetGroupState(again);
    EXPECT_EQ(again.depth, out.depth);
    EXPECT_EQ(again.groupStart, out.groupStart);
    EXPECT_EQ(again.effectiveVisibility, out.effectiveVisibility);
}

TEST(LayerBase, SettersStoreAsGivenAndMarkLayersChanged) {
    CLayerBase layer;
    // Values are stored without clamping, so 40, -3, an opacity of 1.5 and a visibility of 7 all
    // read back unchanged.
    layer.SetBlendMode(40);
    layer.SetHeightCombineMode(-3);
    EXPECT_EQ(layer.GetBlendMode(), 40);
    EXPECT_EQ(layer.GetHeightCombineMode(), -3);

    gLayersChanged = 0;
    layer.SetOpacity(1.5f);
    EXPECT_EQ(gLayersChanged, 1);
    EXPECT_EQ(layer.GetOpacity(), 1.5f);
    gLayersChanged = 0;
    layer.SetVisible(7);
    EXPECT_EQ(gLayersChanged, 1);
    EXPECT_EQ(layer.GetVisible(), 7);
    gLayersChanged = 0;
    layer.SetName(zCString(u"</Layer group>"));
    EXPECT_EQ(gLayersChanged, 0);
    EXPECT_EQ(layer.GetName().Length(), 14);
}

TEST(LayerBase, CopyFromTakesSettingsOfTheSameKindOnly) {
    CLayerBase from;
    from.SetKind(kLayerKindGroupOpen);
    ASSERT_EQ(from.SetSize(12, 3), kSuccess);
    from.opacity = 0.5f;
    from.visible = 0;
    from.blendMode = 7;
    from.heightCombineMode = 2;
    from.name = zCString(u"group");
    from.depth = 4;

    CLayerBase other;
    other.SetKind(kLayerKindGroupEnd);
    // The kind is checked before anything is copied, so the refused layer keeps its width of 0 and
    // opacity of 1.
    EXPECT_EQ(other.CopyFrom(&from), kBadParameter);
    EXPECT_EQ(other.GetWidth(), 0);
    EXPECT_EQ(other.GetOpacity(), 1.0f);

    CLayerBase to;
    to.SetKind(kLayerKindGroupOpen);
    ASSERT_EQ(to.CopyFrom(&from), kSuccess);
    EXPECT_EQ(to.GetWidth(), 12);
    EXPECT_EQ(to.GetHeight(), 3);
    EXPECT_EQ(to.GetOpacity(), 0.5f);
    EXPECT_EQ(to.GetVisible(), 0);
    EXPECT_EQ(to.GetBlendMode(), 7);
    EXPECT_EQ(to.GetHeightCombineMode(), 2);
    // Name and depth stay with the target: neither "group" nor the depth of 4 is taken over.
    EXPECT_EQ(to.GetName().Length(), 0);
    EXPECT_EQ(to.depth, 0);
}

}  // namespace
