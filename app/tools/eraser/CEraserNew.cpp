/*
 * Rubs paint out cell by cell. DeriveSettings bakes the softness into a cross profile table, which
 * ApplyToCell reads, shapes at stroke ends and scales by pressure and coverage into one strength
 * value. A new softness reaches the profile only through DeriveSettings, while GetBrushSize reads
 * it directly.
 */
#include "app/tools/eraser/CEraserNew.h"

#include <cmath>

#include "app/tools/base/ToolPropertyRows.h"
#include "framework/core/math/zMath.h"

namespace {

float Gauss(float x) {
    const float t = 3.5f * x;
    return std::exp(-0.5f * t * t);
}

}  // namespace

CEraserNew::CEraserNew() {
    toolId = kToolEraser;
    DeriveSettings();
}

void CEraserNew::ResetSettings() {
    softness = 0.5f;
    CToolBase::ResetSettings();
}

// At full pressure the bracket is 1; at none it is 1 - k, about 0.29 for softness 0. p must not
// exceed 1, as the root is unclamped.
float CEraserNew::GetBrushSize(float p) {
    const float mn = GetMinSize();
    const float mx = GetMaxSize();
    const float k = (1 - softness) / 1.4f;
    return mn + (mx - mn) * (1 - k * std::sqrt(1 - p * p)) * (size + 0.01f);
}

void CEraserNew::DeriveSettings() {
    // hardness is -1 at softness 0, where an entry becomes g / g = 1, and 0 at softness 1, where
    // it is g itself.
    const float hardness = 1 / (1 - 0.5f * softness) - 2;
    for (int32_t i = 0; i < kCurvePoints; ++i) {
        const float g = Gauss(static_cast<float>(i - 60) / 60);
        curves[i * 2] = g / (hardness * (1 - g) + 1);
        curves[i * 2 + 1] = 0;
    }
}

void CEraserNew::ApplyToCell(CPaintCell* cell, int32_t, zCFPoint* position, float w, int32_t coverage) {
    const float u = position->x;
    const float v = position->y;
    const float x = flip != 0 ? 1 - v : v;
    float L = 0, unused = 0;
    SampleCurvePair(L, unused, x, w);
    if (dabKind == 4) {
        // A single dab erases a disc whose last 2 / w of the radius fades out.
        const float X = 2 * (u - 0.5f);
        const float Y = 2 * (v - 0.5f);
        const float d2 = X * X + Y * Y;
        if (d2 <= 1) {
            L = 0;
            unused = 0;
            SampleCurvePair(L, unused, 0.5f - 0.5f * std::sqrt(d2), w);
            const float e = 1 - std::sqrt(d2);
            if (e < 2 / w) L = w * e * 0.5f * L;
        } else {
            L = 0;
        }
    } else if (dabKind != -1) {
        // Stroke ends: strength peaks at u = 1 for kinds 0 and 3, at u = 0 otherwise. An F of 0.15
        // halves L.
        const float F = Gauss(v - 0.5f) * ((dabKind == 0 || dabKind == 3) ? Gauss(1 - u) : Gauss(u));
        if (F <= 0)
            L = 0;
        else if (F < 0.3f)
            L = F / 0.3f * L;
    }
    const float p0 = previousTrack.sample.pressure;
    const float P1 = p0 + (currentTrack.sample.pressure - p0) * u;
    const int32_t H0 = cell->amount;
    // With P1 * P1 * L = 0.5 and coverage 240, an amount of 1000 loses 640; an amount of 100 meets
    // E = 190, leaving an excess of 90.
    const int32_t E = RoundHalfAway((P1 * P1 * L * static_cast<float>(coverage) / 240) * static_cast<float>(H0 + 280));
    cell->amount = static_cast<uint16_t>(H0 - (E < H0 ? E : H0));
    if (cell->amount != 0) return;
    // The amount is used up: the rest of this pass thins the paint itself.
    const int32_t excess = E - H0;
    if (excess <= 0) return;
    const auto less = [excess](int32_t value) { return value > excess ? value - excess : 0; };
    const auto alpha = static_cast<uint32_t>(less(static_cast<int32_t>(cell->colour >> 24)));
    cell->colour = (alpha << 24) | (cell->colour & 0x00FFFFFF);
    cell->wetness = static_cast<uint16_t>(less(cell->wetness));
    cell->gloss = static_cast<uint8_t>(less(cell->gloss));
    cell->sheen = static_cast<uint8_t>(less(cell->sheen));
}

CToolPropertyTable CEraserNew::GetPropertyTable() {
    using namespace toolprop;
    static constexpr CToolPropertyRow kRows[] = {
        Pressure(kEraserPressureProperty),
        Value(kEraserSoftnessProperty, &CEraserNew::softness).Saved(0).Deriving(),
        Button(kEraserResetProperty),
    };
    return kRows;
}
