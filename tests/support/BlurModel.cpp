/*
 * Computes reference blurs one line at a time: a weighted first pass at the step the plan gives,
 * then 1-2-1 passes whose step halves down to 1. ModelPlane cuts a plane into rows and columns,
 * sends them through ModelLine and writes the results back in place.
 */
#include "tests/support/BlurModel.h"

#include <algorithm>

#include "framework/imaging/filter/BlurPlan.h"

namespace blurmodel {

std::vector<int64_t> ModelLine(std::vector<int64_t> v, float radius, Kind kind, int64_t r) {
    const BlurPlan plan = BlurPlan::FromRadius(radius);
    const int64_t n = static_cast<int64_t>(v.size());
    // Besides skipping an inactive plan, this keeps v[0] and v[n - 1] below within the line.
    if (!plan.active || n == 0) return v;
    uint32_t w = 0;
    float wf = 0;
    int64_t s = plan.FirstStep(static_cast<int32_t>(n), w, wf);
    const int64_t e0 = v[0];
    const int64_t e1 = v[n - 1];
    auto at = [&](const std::vector<int64_t>& old, int64_t i) { return i < 0 ? e0 : (i >= n ? e1 : old[i]); };
    std::vector<int64_t> old = v;
    for (int64_t i = 0; i < n; ++i) {
        const int64_t p = at(old, i - s);
        const int64_t q = at(old, i + s);
        if (kind == Kind::kInteger) {
            // The three weights add up to 65536, so w = 16384 takes a quarter of each neighbour
            // and half of the centre.
            v[i] = ((p + q) * w + old[i] * (65536 - 2 * int64_t{w})) >> 16;
        } else {
            const float c = wf * -2.0f + 1.0f;
            const float a = static_cast<float>(static_cast<uint32_t>(old[i])) * c;
            const float b = static_cast<float>(static_cast<uint32_t>(p + q)) * wf;
            const float t = a + b;
            v[i] = static_cast<int64_t>(t > 0 ? t + 0.5f : t - 0.5f);
        }
    }
    // A first step of 4 is followed by passes at 2 and 1; a first step of 1 by none.
    for (s /= 2; s >= 1; s /= 2) {
        old = v;
        // For a weighted sum of 6, r = 2 gives 2 and r = 0 gives 1.
        for (int64_t i = 0; i < n; ++i) v[i] = (at(old, i - s) + 2 * old[i] + at(old, i + s) + r) / 4;
    }
    return v;
}

Plane ModelPlane(Plane plane, int32_t width, int32_t height, float radius, Direction d, Kind kind) {
    if (d != kV) {
        for (int32_t y = 0; y < height; ++y) {
            std::vector<int64_t> line(plane.begin() + y * width, plane.begin() + (y + 1) * width);
            line = ModelLine(line, radius, kind, 2);
            std::copy(line.begin(), line.end(), plane.begin() + y * width);
        }
    }
    // For kBoth the columns read what the row pass has already written.
    if (d != kH) {
        for (int32_t x = 0; x < width; ++x) {
            std::vector<int64_t> line;
            for (int32_t y = 0; y < height; ++y) line.push_back(plane[y * width + x]);
            line = ModelLine(line, radius, kind, 0);
            for (int32_t y = 0; y < height; ++y) plane[y * width + x] = line[y];
        }
    }
    return plane;
}

}  // namespace blurmodel
