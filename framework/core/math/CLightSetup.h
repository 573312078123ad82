#pragma once
// The lighting record with which the renderer shades the paint relief.

#include <cstdint>

#include "framework/core/math/CVector3.h"

struct CLightSetup {
    // Light colour as ARGB; the alpha (0..255) is the diffuse intensity.
    uint32_t colour = 0x80FFFFFF;
    // Halfway between the light and a viewer looking along z.
    CVector3 half;
    CVector3 direction;
    // Renderer settings; only the renderer gives them meaning.
    int32_t setting1 = 32;
    int32_t setting2 = 128;
    // Specular exponent and strength.
    float k = 32.0f;
    float strength = 32.0f;

    // Light from (-50, 50, 50).
    CLightSetup() { SetDirection(-50, 50, 50); }

    void SetDirection(float x, float y, float z);
    // Normalises v and takes it as the light direction, then derives the half vector;
    // v is left holding the half vector.
    void SetDirectionVector(CVector3& v);

    // Never negative; NaN gives 0.
    float Diffuse(const CVector3& normal) const;
    // 0 for a normal facing away from the half vector.
    float Specular(const CVector3& normal) const;
};
