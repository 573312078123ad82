/*
 * Puts a texture effect under a widget and renders it with no image and then with an image for
 * blend values 0 to 7, checking that the target keeps its colour.
 */
#include <gtest/gtest.h>

#include "framework/widgets/effects/CWidgetEffectTexture.h"
#include "tests/framework/widgets/effects/EffectFixtures.h"

namespace {

using namespace effect_test;

TEST(Texture, ChangesNoPixelWithOrWithoutItsImage) {
    auto owner = Owner(8, 6);
    auto* texture = new CWidgetEffectTexture;
    ASSERT_EQ(owner->SetUnderEffect(texture, 0, 0), kSuccess);
    EXPECT_EQ(texture->effectRect, zCRect(0, 0, 8, 6));
    auto target = Canvas(8, 6, 0xFF405060u);
    ASSERT_EQ(texture->Render(zCRect(0, 0, 8, 6), target.get(), 255), kSuccess);
    EXPECT_EQ(texture->textureImage, nullptr);
    // Opaque black differs from the target's colour, so a single drawn pixel would show in the
    // comparison below. Apply must later drop the stored image again.
    auto image = Canvas(8, 6, 0xFF000000u);
    for (int32_t blend = 0; blend <= 7; ++blend) {
        texture->blend = blend;
        ASSERT_EQ(texture->ApplyImage(image.get()), kSuccess);
        ASSERT_NE(texture->textureImage, nullptr);
        EXPECT_EQ(texture->textureImage->width, 8);
        ASSERT_EQ(texture->Render(zCRect(0, 0, 8, 6), target.get(), 255), kSuccess);
    }
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(At(*target, x, y), 0xFF405060u);
    ASSERT_EQ(texture->Apply(), kSuccess);
    EXPECT_EQ(texture->textureImage, nullptr);
}

}  // namespace
