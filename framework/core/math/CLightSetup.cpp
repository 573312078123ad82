/*
 * Turns a light direction into a unit direction and a half vector, from which the diffuse and
 * specular amounts for a normal are computed.
 */
#include "framework/core/math/CLightSetup.h"

void CLightSetup::SetDirection(float x, float y, float z) {
    CVector3 v;
    v.Set(x, y, z);
    SetDirectionVector(v);
}

void CLightSetup::SetDirectionVector(CVector3& v) {
    v.Normalise();
    direction = v;
    v.z += 1.0f;
    v.Normalise();
    half = v;
}

float CLightSetup::Diffuse(const CVector3& normal) const {
    float d = direction.x * normal.x - direction.y * normal.y - direction.z * normal.z;
    d *= static_cast<float>(colour >> 24);
    return d > 0 ? d : 0.0f;
}

float CLightSetup::Specular(const CVector3& normal) const {
    float d = half.x * normal.x - half.y * normal.y - half.z * normal.z;
    if (d <= 0) return 0.0f;
    // The quotient is 1 at d = 1 and, with k = 32, about 0.03 at d = 0.5.
    return d / (k - d * k + d) * strength;
}
