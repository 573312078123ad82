// The stencil's lifting shadow: its margins at rest and raised, when its mask is built
// again, what it draws, and the power-of-two blur of its raised mask.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/stencils/CWidgetEffectFrisketShadow.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/rle/CRLE8.h"
#include "framework/widgets/image/CImWidget.h"
#include "tests/support/FakeWidgetShell.h"

namespace {

// An image widget of the size showing an image of the alpha, with the manager's shadow.
struct FrisketShadowStage {
    explicit FrisketShadowStage(int32_t w, int32_t h, uint32_t alpha = 255) {
        (void)widget.SetSize(w, h, 0);
        // The widget's own image, made by its sizing.
        CImNav(widget.GetImage(), nullptr).Fill((alpha << 24) | 0x00FF0000u);
        // The cast relies on the factory making this very type. The stage never deletes the
        // shadow, unlike the maker test, whose shadow is not attached to a widget.
        shadow = static_cast<CWidgetEffectFrisketShadow*>(factory.MakeShadow(CFrisketShadowLook{}));
        (void)widget.SetUnderEffect(shadow, 0, 0);
    }
    std::vector<uint8_t> MaskBytes() const {
        // A missing or coded mask gives an empty vector, so a test that depends on the bytes first
        // checks that the mask is raw. The result is a copy and stays valid when the mask is built
        // again.
        if (!shadow->mask || shadow->mask->coded) return {};
        return std::vector<uint8_t>(shadow->mask->data,
                                    shadow->mask->data + int64_t(shadow->mask->width) * shadow->mask->height);
    }

    // Members are built in this order and destroyed in reverse, so the shell is there before the
    // widget and outlives it.
    FakeWidgetShell shell;
    CFrisketShadowFactory factory;
    CImWidget widget;
    CWidgetEffectFrisketShadow* shadow = nullptr;
};

}  // namespace

TEST(FrisketShadowMargins, RestingAndRaisedWithTheManagersSettings) {
    struct Case {
        int32_t raised;
        int32_t margin;
        zCPoint offset;
    };
    // The rectangle is the widget grown by the margin and then moved by the offset. For the 40 x
    // 30 widget that is (-3, -3, 45, 35) at rest and (-7, -7, 53, 43) when raised.
    const Case cases[] = {{0, 4, zCPoint(1, 1)}, {1, 10, zCPoint(3, 3)}};
    for (const Case& c : cases) {
        FrisketShadowStage stage(40, 30);
        ASSERT_EQ(stage.shadow->SetRaised(c.raised, 0), kSuccess);
        const zCRect r = stage.shadow->effectRect;
        EXPECT_EQ(r.left, -c.margin + c.offset.x) << c.raised;
        EXPECT_EQ(r.top, -c.margin + c.offset.y);
        EXPECT_EQ(r.right, 40 + c.margin + c.offset.x);
        EXPECT_EQ(r.bottom, 30 + c.margin + c.offset.y);
        ASSERT_NE(stage.shadow->mask, nullptr);
        if (c.raised) {
            EXPECT_FALSE(stage.shadow->mask->coded);
            // The raised mask is raw and a quarter of the full size in each direction, with the
            // division truncated: 60 / 4 = 15 and 50 / 4 = 12. The resting mask is kept at full
            // size, 48 x 38.
            EXPECT_EQ(stage.shadow->mask->width, (40 + 20) / 4);
            EXPECT_EQ(stage.shadow->mask->height, (30 + 20) / 4);
        } else {
            EXPECT_EQ(stage.shadow->mask->width, 40 + 8);
            EXPECT_EQ(stage.shadow->mask->height, 30 + 8);
        }
    }
    // The margin is 2.7 times the size, truncated: 4.05 gives 4 and 10.8 gives 10.
    EXPECT_EQ(CWidgetEffectFrisketShadow::MarginFor(1.5f), 4);
    EXPECT_EQ(CWidgetEffectFrisketShadow::MarginFor(4.0f), 10);
}

TEST(FrisketShadowBuild, RebuildsOnlyForTheSizeInForce) {
    FrisketShadowStage stage(40, 30);
    CRLE8* resting = stage.shadow->mask;
    // The new raised size is only stored here. The margin of 21 checked after raising shows that
    // it was kept and then used.
    ASSERT_EQ(stage.shadow->SetRaisedShadowSize(8.0f, 0), kSuccess);
    EXPECT_EQ(stage.shadow->mask, resting);  // not built again while resting
    ASSERT_EQ(stage.shadow->SetRaised(1, 0), kSuccess);
    EXPECT_NE(stage.shadow->mask, nullptr);
    EXPECT_FALSE(stage.shadow->mask->coded);
    EXPECT_EQ(stage.shadow->effectRect.left, -21 + 3);  // trunc(2.7 x 8) = 21
    // The bytes are compared rather than the pointer, so a mask rebuilt in place with another size
    // would be noticed too.
    const std::vector<uint8_t> raised = stage.MaskBytes();
    ASSERT_EQ(stage.shadow->SetShadowSize(3.0f, 0), kSuccess);
    EXPECT_EQ(stage.MaskBytes(), raised);  // the resting size is not in force
    // Offsets move the margin only.
    ASSERT_EQ(stage.shadow->SetRaisedShadowOffset(zCPoint(5, 6), 0), kSuccess);
    EXPECT_EQ(stage.shadow->effectRect.left, -21 + 5);
    EXPECT_EQ(stage.shadow->effectRect.top, -21 + 6);
    EXPECT_EQ(stage.MaskBytes(), raised);
}

TEST(FrisketShadowBuild, TinyImagesGetNoRaisedShadowAndClearOnesNone) {
    FrisketShadowStage tiny(2, 2);
    ASSERT_EQ(tiny.shadow->SetRaised(1, 0), kSuccess);
    // No mask and a mask of zeros both count as no shadow here, since MaskBytes is empty for the
    // first.
    for (uint8_t b : tiny.MaskBytes()) EXPECT_EQ(b, 0);
    FrisketShadowStage clear(30, 30, 0);
    ASSERT_EQ(clear.shadow->SetRaised(1, 0), kSuccess);
    for (uint8_t b : clear.MaskBytes()) EXPECT_EQ(b, 0);
    CImage target(60, 60);
    CImNav(&target, nullptr).Fill(0xFF808080u);
    // With the origin at 10 the 60 x 60 target covers -10 to 50 in the widget's coordinates. It
    // goes back to 0 before the pixels are read, so that they are counted from the target's own
    // corner.
    target.originX = target.originY = 10;
    ASSERT_EQ(clear.shadow->Render(zCRect(-10, -10, 50, 50), &target, 148), kSuccess);
    target.originX = target.originY = 0;
    CImNav nav(&target, nullptr);
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 60; ++x) ASSERT_EQ(nav.Row(y)[x], 0xFF808080u) << x << "," << y;
}

TEST(FrisketShadowRender, DrawsTheImageOverItsShadow) {
    FrisketShadowStage stage(20, 20);
    CImage target(40, 40);
    CImNav(&target, nullptr).Fill(0xFFFFFFFFu);
    target.originX = target.originY = 10;
    ASSERT_EQ(stage.shadow->Render(zCRect(-10, -10, 30, 30), &target, 148), kSuccess);
    target.originX = target.originY = 0;
    CImNav nav(&target, nullptr);
    // The 20 x 20 widget covers target pixels 10 to 29. Its resting shadow rectangle, -3 to 25,
    // covers 7 to 34, so pixel 31 lies in the shadow alone and pixel 2 outside both.
    EXPECT_EQ(nav.Row(20)[20], 0xFFFF0000u);      // the widget's own pixel, at full strength
    EXPECT_LT(nav.Row(31)[31] & 0xFFu, 0xFFu);    // shadow just past the bottom-right corner
    EXPECT_EQ(nav.Row(2)[2], 0xFFFFFFFFu);        // far outside: untouched
    // The widget's drawing is the shadow's now.
    EXPECT_NE(stage.widget.GetCallback(kCallbackRender), nullptr);
}

TEST(FrisketShadowBlur, SpreadsASpikeSymmetrically) {
    CRLE8 mask;
    ASSERT_EQ(mask.AllocateRaw(33, 33), kSuccess);
    mask.data[16 * 33 + 16] = 255;
    // A size this close to zero must leave the mask as it is, so the next blur still starts from
    // the clean spike.
    BlurMask(&mask, 1e-7f);
    EXPECT_EQ(mask.data[16 * 33 + 16], 255);
    BlurMask(&mask, 2.0f);
    EXPECT_LT(mask.data[16 * 33 + 16], 255);
    EXPECT_GT(mask.data[16 * 33 + 17], 0);
    // The first check compares left with right along the row, the second above with below along
    // the column.
    for (int32_t d = 1; d < 8; ++d) {
        EXPECT_EQ(mask.data[16 * 33 + 16 - d], mask.data[16 * 33 + 16 + d]) << d;
        EXPECT_EQ(mask.data[(16 - d) * 33 + 16], mask.data[(16 + d) * 33 + 16]) << d;
    }
    // A step larger than the line is halved to fit.
    CRLE8 narrow;
    ASSERT_EQ(narrow.AllocateRaw(3, 1), kSuccess);
    narrow.data[1] = 200;
    BlurMask(&narrow, 64.0f);
    EXPECT_GT(narrow.data[0], 0);
}

TEST(FrisketShadowMaker, ServesOnlyItsOwnShadows) {
    CFrisketShadowFactory factory;
    CWidgetEffectBase* made = factory.MakeShadow(CFrisketShadowLook{2.0f, zCPoint(2, 2), 5.0f, zCPoint(4, 4), 100});
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetOpacity(), 100);
    EXPECT_EQ(factory.SetRaised(made, 1, 0), kSuccess);
    EXPECT_EQ(static_cast<CWidgetEffectFrisketShadow*>(made)->raised, 1);
    EXPECT_EQ(factory.SetRaised(nullptr, 1, 0), kBadParameter);
    // The shadow was never given to a widget, so the test has to delete it.
    delete made;
}
