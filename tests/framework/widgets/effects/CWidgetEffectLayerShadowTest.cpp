/*
 * Checks a layer shadow, which gathers shapes from a widget tree into a mask and draws shadows
 * through it. Child shadows with shapeTracking set supply the shapes, Prepare gathers them into
 * the layer mask, and Render draws according to whether the effect sits in the owner's under,
 * front or over list. Shadows that name the owner's id as mask ancestor are drawn through the same
 * mask. Several tests skip the gathering and fill the mask by hand after attaching, since
 * attaching is what creates it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/effects/CWidgetEffectLayerShadow.h"
#include "tests/support/FakeWidgetShell.h"
#include "tests/framework/widgets/WidgetFixtures.h"
#include "tests/framework/widgets/effects/EffectFixtures.h"

namespace {

using effect_test::At;
using effect_test::Canvas;
using widget_test::Add;
using widget_test::Make;

uint8_t MaskAt(CImage8& mask, int32_t x, int32_t y) {
    const zCRect one(x, y, x + 1, y + 1);
    // The navigator is clipped to one pixel, so a point outside the mask leaves it with no width
    // and reads as 0.
    CImNav8 nav(&mask, &one);
    return nav.width == 1 ? nav.At(0, 0) : 0;
}

// A shadow that reports its owner's shape, put under the widget.
CWidgetEffectShadow* TrackShape(CWidget* widget) {
    auto* shadow = new CWidgetEffectShadow;
    shadow->shapeTracking = 1;
    EXPECT_EQ(widget->SetUnderEffect(shadow, 0, 0), kSuccess);
    return shadow;
}

// Values outside 0 to 10 are moved to the nearer end, not refused.
TEST(LayerShadow, SpreadIsLimitedToTen) {
    struct Row {
        int32_t value;
        int32_t stored;
    } rows[] = {{25, 10}, {-3, 0}, {4, 4}, {10, 10}};
    for (const Row& row : rows) {
        CWidgetEffectLayerShadow layer;
        ASSERT_EQ(layer.SetSpread(row.value), kSuccess);
        EXPECT_EQ(layer.GetSpread(), row.stored) << row.value;
    }
}

// Radius 2 gives a margin of 4 on each side, so 40 x 20 becomes 48 x 28; the spread of 2 doesn't
// add to it. The rectangle (-4, -4, 44, 24) is then moved by the default offset of 8. The reduced
// shadow has a third of the mask's size plus 3: 19 x 12.
TEST(LayerShadow, ApplySizesTheMaskAndTheReducedShadow) {
    std::unique_ptr<CWidget> owner(Make(1, 0, 0, 40, 20));
    ASSERT_EQ(owner->UpdateLayout(0), kSuccess);
    auto* layer = new CWidgetEffectLayerShadow;
    layer->radius = 2.0f;
    ASSERT_EQ(layer->SetSpread(2), kSuccess);
    ASSERT_EQ(owner->SetUnderEffect(layer, 0, 0), kSuccess);
    ASSERT_NE(layer->GetLayerMask(), nullptr);
    EXPECT_EQ(layer->GetLayerMask()->width, 48);
    EXPECT_EQ(layer->GetLayerMask()->height, 28);
    EXPECT_EQ(layer->reducedShadow->width, 48 / 3 + 3);
    EXPECT_EQ(layer->reducedShadow->height, 28 / 3 + 3);
    EXPECT_EQ(layer->effectRect, zCRect(4, 4, 52, 32));
    EXPECT_EQ(layer->dirtyArea.bounds, zCRect(0, 0, 56, 36)) << "the moved rectangle grown by the margin";
}

TEST(LayerShadow, InTheOverListItDrawsNothing) {
    std::unique_ptr<CWidget> owner(Make(1, 0, 0, 20, 20));
    ASSERT_EQ(owner->UpdateLayout(0), kSuccess);
    auto* layer = new CWidgetEffectLayerShadow;
    ASSERT_EQ(owner->SetOverEffect(layer, 0, 0), kSuccess);
    // A full mask rules out an empty one as the reason for nothing being drawn.
    CImNav8(layer->GetLayerMask(), nullptr).Fill(255);
    auto target = Canvas(60, 60, 0xFFFFFFFFu, -20, -20);
    ASSERT_EQ(layer->Render(layer->effectRect, target.get(), 255), kSuccess);
    EXPECT_EQ(At(*target, 10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(At(*target, 25, 25), 0xFFFFFFFFu);
}

TEST(LayerShadow, FrontGatheringAddsOrCarvesTheChildrensShapes) {
    for (int32_t additive : {1, 0}) {
        SCOPED_TRACE(additive ? "additive" : "carving");
        std::unique_ptr<CWidget> owner(Make(1, 0, 0, 40, 40));
        ASSERT_EQ(owner->UpdateLayout(0), kSuccess);
        CWidget* child = Add(owner.get(), Make(2, 10, 10, 10, 10));
        TrackShape(owner.get());
        TrackShape(child);
        auto* layer = new CWidgetEffectLayerShadow;
        ASSERT_EQ(layer->SetAdditive(additive, 0), kSuccess);
        ASSERT_EQ(owner->SetFrontEffect(layer, 0, 0), kSuccess);
        // Gathering happens here, after both tracked shadows are in place. A front mask starts at
        // the owner's corner with no margin, so widget positions index it directly.
        ASSERT_EQ(layer->Prepare(zCRect(0, 0, 40, 40), nullptr, 255), kSuccess);
        CImage8& mask = *layer->GetLayerMask();
        EXPECT_EQ(MaskAt(mask, 5, 5), 254) << "the owner's own shape adds";
        // Where shapes overlap, the additive result stays at 254 and doesn't add up past it.
        EXPECT_EQ(MaskAt(mask, 15, 15), additive ? 254 : 1) << "carving leaves 255 - 254 under the child";
        EXPECT_EQ(MaskAt(mask, 45, 45), 0) << "outside the owner";
    }
}

// The walk through the siblings ends at the widget that has the effect, so shadows of later
// siblings are left out. Both shadows name id 5 and the mask is filled, which leaves the order as
// the only difference between them.
TEST(LayerShadow, FrontDrawingStopsAtItsOwnWidget) {
    std::unique_ptr<CWidget> root(Make(9, 0, 0, 60, 60));
    ASSERT_EQ(root->UpdateLayout(0), kSuccess);
    // Added last means first in the child order: s1, then the owner, then s2.
    CWidget* s2 = Add(root.get(), Make(2, 35, 35, 10, 10));
    CWidget* owner = Add(root.get(), Make(5, 0, 0, 60, 60));
    CWidget* s1 = Add(root.get(), Make(1, 5, 5, 10, 10));
    for (CWidget* w : {s1, s2}) {
        auto* shadow = new CWidgetEffectShadow;
        shadow->radius = 1.0f;
        ASSERT_EQ(shadow->SetOffset(zCPoint(0, 0), 0), kSuccess);
        ASSERT_EQ(shadow->AddMaskAncestor(5, 0), kSuccess);
        ASSERT_EQ(w->SetUnderEffect(shadow, 0, 0), kSuccess);
    }
    auto* layer = new CWidgetEffectLayerShadow;
    layer->radius = 1.0f;
    ASSERT_EQ(owner->SetFrontEffect(layer, 0, 0), kSuccess);
    CImNav8(layer->GetLayerMask(), nullptr).Fill(255);
    auto target = Canvas(60, 60, 0xFFFFFFFFu);
    ASSERT_EQ(layer->Render(layer->effectRect, target.get(), 255), kSuccess);
    EXPECT_NE(At(*target, 10, 10), 0xFFFFFFFFu) << "s1 comes before the owner";
    EXPECT_EQ(At(*target, 40, 40), 0xFFFFFFFFu) << "s2 comes after it";
    // Both origins must be back at 0 after drawing, or later drawing into the same images would
    // land in the wrong place.
    EXPECT_EQ(target->originX, 0);
    EXPECT_EQ(layer->GetLayerMask()->originX, 0);
}

// The owner has no tracked shadow, so only the child's shape is gathered. The child covers 10 to
// 20; the mask holds it 4 further in, and on the target its shadow is moved by 3 to 13 to 23,
// which puts (18, 18) in its middle.
TEST(LayerShadow, UnderTheOwnerItDrawsTheGatheredShadowOnce) {
    std::unique_ptr<CWidget> owner(Make(1, 0, 0, 40, 40));
    ASSERT_EQ(owner->UpdateLayout(0), kSuccess);
    CWidget* child = Add(owner.get(), Make(2, 10, 10, 10, 10));
    auto* layer = new CWidgetEffectLayerShadow;
    layer->radius = 2.0f;
    ASSERT_EQ(layer->SetOffset(zCPoint(3, 3), 0), kSuccess);
    ASSERT_EQ(owner->SetUnderEffect(layer, 0, 0), kSuccess);
    CWidgetEffectShadow* tracked = TrackShape(child);
    ASSERT_EQ(layer->Prepare(layer->effectRect, nullptr, 255), kSuccess);
    EXPECT_TRUE(layer->dirtyArea.IsEmpty());
    EXPECT_EQ(MaskAt(*layer->GetLayerMask(), 15 + 4, 15 + 4), 254) << "the child's shape, a margin in";
    auto target = Canvas(48, 48, 0xFFFFFFFFu, -4, -4);
    ASSERT_EQ(layer->Render(layer->effectRect, target.get(), 255), kSuccess);
    EXPECT_LT(At(*target, 18, 18) & 0xFF, 0x40u) << "under the child, moved by the offset";
    EXPECT_EQ(At(*target, 35, 5), 0xFFFFFFFFu) << "far from it";

    // A change of the child's area reaches the layer shadow as a dirty area.
    ASSERT_EQ(tracked->OnAreaChanged(child, child->bounds), kSuccess);
    // The child's rectangle (10, 10, 20, 20) grown by the margin of 4. The drawing offset of 3 is
    // not part of it.
    EXPECT_EQ(layer->dirtyArea.bounds, zCRect(6, 6, 24, 24));
}

// A shadow that names mask ancestors is drawn only when its frame stamp equals the root's
// presentCount, here 3.
TEST(LayerShadow, ListedShadowsDrawThroughTheMaskOnlyInAStampedFrame) {
    struct Row {
        const char* name;
        int32_t stamp;
        bool drawn;
    } rows[] = {
        {"the window's present count", 3, true},
        {"an older frame", 2, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeWidgetShell shell;
        CBackdrop root;
        root.bounds = zCRect(0, 0, 40, 40);
        root.visible = 1;
        root.presentCount = 3;
        shell.root = &root;
        CWidget* group = Add(&root, Make(5, 0, 0, 40, 40));
        CWidget* item = Add(group, Make(6, 10, 10, 10, 10));
        auto* layer = new CWidgetEffectLayerShadow;
        ASSERT_EQ(group->SetOverEffect(layer, 0, 0), kSuccess);
        // Only the group's left half lets shadows through.
        const zCRect left(0, 0, 20, 40);
        CImNav8(layer->GetLayerMask(), &left).Fill(255);
        auto* shadow = new CWidgetEffectShadow;
        shadow->radius = 1.0f;
        ASSERT_EQ(shadow->SetOffset(zCPoint(0, 0), 0), kSuccess);
        ASSERT_EQ(shadow->AddMaskAncestor(5, 0), kSuccess);
        // No widget has the id 77. An ancestor that isn't found must not stop the shadow from
        // being drawn through the one that is.
        ASSERT_EQ(shadow->AddMaskAncestor(77, 0), kSuccess);
        ASSERT_EQ(item->SetUnderEffect(shadow, 0, 0), kSuccess);
        shadow->SetFrameStamp(row.stamp);
        // The canvas starts at (-10, -10) in the item's coordinates, which is the group's corner,
        // so group and target share their numbering plus 10.
        auto target = Canvas(40, 40, 0xFFFFFFFFu, -10, -10);
        ASSERT_EQ(shadow->Render(shadow->effectRect, target.get(), 255), kSuccess);
        EXPECT_EQ(At(*target, 5, 5) != 0xFFFFFFFFu, row.drawn) << "group pixel (15, 15)";
        // The item ends at 10 and its shadow's margin is 2, so the shadow does reach column 11; it
        // is the mask that keeps it out.
        EXPECT_EQ(At(*target, 11, 5), 0xFFFFFFFFu) << "group pixel (21, 15): the mask is 0 there";
        EXPECT_EQ(layer->GetLayerMask()->originX, 0);
    }
}

}  // namespace
