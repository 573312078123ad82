/*
 * Samples response curves across the brush and supplies a dab's radial falloff and noise seed.
 * SampleCurve and SampleCurvePair interpolate when a cell spans few curve points and otherwise
 * average through SumCurveWindow. FalloffTable and FalloffWeights hand out two views of one pair
 * of tables, built from GaussianFalloff.
 */
#include "app/tools/shape/BrushShape.h"

#include <cmath>
#include <cstdlib>

namespace {

struct FalloffTables {
    float falloff[kFalloffEntries];
    int32_t weights[kFalloffEntries];
};

const FalloffTables& SharedFalloffTables() {
    static const FalloffTables tables = [] {
        FalloffTables built{};
        const float g0 = GaussianFalloff(120, 99.995f);
        for (int32_t i = 0; i < kFalloffEntries; ++i) {
            // The index is a squared distance on a radius of 100, so lookups need no square root.
            // Subtracting g0, the value at the last index, and rescaling puts 1 at index 0 and
            // about 0 at 9999.
            const float g = GaussianFalloff(120, std::sqrt(static_cast<float>(i)));
            built.falloff[i] = (g - g0) / (1 - g0);
            built.weights[i] = RoundHalfAway(256 * built.falloff[i]);
        }
        return built;
    }();
    return tables;
}

}  // namespace

float SampleCurve(const float* curve, float x, float width, int32_t stride) {
    const float p = 119 * x;
    const float w = 120 / width;
    if (w <= 1.7f) {
        int32_t i, f;
        brush_detail::CurveInterpolationStep(p, i, f);
        const float a = curve[i * stride];
        return a + (static_cast<float>(f) / 255) * (curve[(i + 1) * stride] - a);
    }
    float sum = 0;
    brush_detail::SumCurveWindow(p, w, [&](int32_t m, float weight, bool) { sum += weight * curve[m * stride]; });
    // Dividing by the full w, not the covered part, fades the ends: a flat curve of 1 at x = 0 and
    // width 30 has w = 4, covers 2 points and gives 0.5.
    return sum / w;
}

void SampleCurvePair(const float* curveA, const float* curveB, int32_t stride, float& a, float& b, float x,
                     float width) {
    const float p = 119 * x;
    const float w = 120 / width;
    if (w <= 1.7f) {
        int32_t i, f;
        brush_detail::CurveInterpolationStep(p, i, f);
        const float ff = static_cast<float>(f) / 255;
        a = curveA[i * stride] + ff * (curveA[(i + 1) * stride] - curveA[i * stride]);
        b = curveB[i * stride] + ff * (curveB[(i + 1) * stride] - curveB[i * stride]);
        return;
    }
    brush_detail::SumCurveWindow(p, w, [&](int32_t m, float weight, bool) {
        a += weight * curveA[m * stride];
        b += weight * curveB[m * stride];
    });
    a /= w;
    b /= w;
}

float GaussianFalloff(float r, float d) {
    const float q = 3.5f * d / r;
    return std::exp(-(q * q) / 2);
}

const float* FalloffTable() { return SharedFalloffTables().falloff; }

const int32_t* FalloffWeights() { return SharedFalloffTables().weights; }

void InitRandomState(NoiseSeed& seed) {
    const auto r1 = static_cast<uint32_t>(std::rand());
    const auto r2 = static_cast<uint32_t>(std::rand());
    const auto r3 = static_cast<uint32_t>(std::rand());
    // The shifts spread the draws over all 32 bits even where rand() yields only 15.
    seed.w0 = r1 ^ (r2 << 11) ^ (r3 << 22);
    seed.w1 = 0;
}
