#pragma once
// Three-component vectors: float (normals, light directions) and integer.

#include <cmath>
#include <cstdint>

struct CVector3 {
    float x = 0;
    float y = 0;
    float z = 0;

    void Set(float px, float py, float pz) {
        x = px;
        y = py;
        z = pz;
    }
    void SetFromInts(int32_t px, int32_t py, int32_t pz) {
        Set(static_cast<float>(px), static_cast<float>(py), static_cast<float>(pz));
    }
    // Scales to unit length; a zero vector is left alone.
    void Normalise() {
        float length = std::sqrt(x * x + y * y + z * z);
        if (length > 0) {
            float inv = 1.0f / length;
            x *= inv;
            y *= inv;
            z *= inv;
        }
    }
};

struct CIntVector3 {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;

    void Set(int32_t px, int32_t py, int32_t pz) {
        x = px;
        y = py;
        z = pz;
    }
};
