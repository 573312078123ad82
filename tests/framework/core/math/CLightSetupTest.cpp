/*
 * Tests the normalising of CVector3 and the lighting sums of CLightSetup. SetDirectionVector
 * normalises the direction and derives the half vector from it; Diffuse and Specular then weigh a
 * normal against the light. Both count the normal's z with the opposite sign.
 */
#include "framework/core/math/CLightSetup.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(CVector3, NormaliseLeavesZeroAlone) {
    CVector3 v;
    v.SetFromInts(2, -3, 6);
    v.Normalise();
    // The length is sqrt(4 + 9 + 36) = 7.
    EXPECT_FLOAT_EQ(v.x, 2.0f / 7);
    EXPECT_FLOAT_EQ(v.y, -3.0f / 7);
    EXPECT_FLOAT_EQ(v.z, 6.0f / 7);
    CVector3 zero;
    // Dividing by a length of 0 would give NaN, so the vector has to stay as it is.
    zero.Normalise();
    EXPECT_EQ(zero.x, 0);
    EXPECT_EQ(zero.z, 0);
}

TEST(CLightSetup, Defaults) {
    const CLightSetup light;
    EXPECT_EQ(light.colour, 0x80FFFFFFu);
    EXPECT_EQ(light.setting1, 32);
    EXPECT_EQ(light.setting2, 128);
    EXPECT_EQ(light.k, 32.0f);
    EXPECT_EQ(light.strength, 32.0f);
    const float d = 1.0f / std::sqrt(3.0f);
    EXPECT_FLOAT_EQ(light.direction.x, -d);
    EXPECT_FLOAT_EQ(light.direction.y, d);
    EXPECT_FLOAT_EQ(light.direction.z, d);
    // Half vector: (-d, d, d + 1) normalised.
    const float len = std::sqrt(2 * d * d + (d + 1) * (d + 1));
    EXPECT_FLOAT_EQ(light.half.x, -d / len);
    EXPECT_FLOAT_EQ(light.half.z, (d + 1) / len);
}

TEST(CLightSetup, SetDirectionVectorLeavesTheHalfVectorInTheArgument) {
    CLightSetup light;
    CVector3 v;
    v.Set(0, 0, 5);
    light.SetDirectionVector(v);
    EXPECT_EQ(light.direction.z, 1.0f);
    EXPECT_EQ(light.half.z, 1.0f);
    // The argument is overwritten: (0, 0, 5) becomes the unit vector (0, 0, 1), and adding (0, 0,
    // 1) and normalising gives (0, 0, 1) again.
    EXPECT_EQ(v.z, 1.0f);
    EXPECT_EQ(v.x, 0.0f);
}

TEST(CLightSetup, DiffuseIsScaledByAlphaAndNeverNegative) {
    CLightSetup light;
    CVector3 v;
    v.Set(1, 0, 0);
    light.SetDirectionVector(v);
    CVector3 n;
    n.Set(1, 0, 0);
    EXPECT_FLOAT_EQ(light.Diffuse(n), 128.0f);
    n.Set(-1, 0, 0);
    EXPECT_EQ(light.Diffuse(n), 0.0f);
    // Ordered comparisons with NaN are false, so a clamp that only looks for values below 0 would
    // let it through.
    n.Set(std::nanf(""), 0, 0);
    EXPECT_EQ(light.Diffuse(n), 0.0f);
    // y and z enter with the opposite sign.
    v.Set(0, 0, 1);
    light.SetDirectionVector(v);
    n.Set(0, 0, -1);
    EXPECT_FLOAT_EQ(light.Diffuse(n), 128.0f);
}

TEST(CLightSetup, SpecularFacingAwayIsZero) {
    CLightSetup light;
    CVector3 v;
    v.Set(0, 0, 1);
    light.SetDirectionVector(v);  // half vector (0, 0, 1)
    CVector3 n;
    n.Set(0, 0, 1);
    EXPECT_EQ(light.Specular(n), 0.0f);
    n.Set(0, 0, -1);  // d = 1: 1 / (32 - 32 + 1) * 32
    EXPECT_FLOAT_EQ(light.Specular(n), 32.0f);
    n.Set(0, 0, -0.5f);  // d = 0.5: 0.5 / (32 - 16 + 0.5) * 32
    EXPECT_FLOAT_EQ(light.Specular(n), 0.5f / 16.5f * 32.0f);
}

}  // namespace
