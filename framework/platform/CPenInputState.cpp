/*
 * Holds the latest mouse or pen sample and shapes its pressure on the way out. The two global
 * settings are clamped when set, and GetPressureSample folds them into one curve value that
 * replaces a mouse sample's pressure or scales a pen's. The static queries go to the application
 * object or the tablet list and need no sample.
 */
#include "framework/platform/CPenInputState.h"

#include "framework/platform/CAppBase.h"
#include "framework/platform/TabletQuery.h"

float gMousePressure = 0.5f;
float gPressureCurveBias = 0.5f;
int32_t gEraserInProximity = 0;

namespace {

float Clamp01(float value) {
    // Negated so that NaN, which fails the comparison, ends as 0.
    if (!(value > 0.0f)) return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

CAppBase* App() { return dynamic_cast<CAppBase*>(gApplication.Get()); }

}  // namespace

void SetGlobalFactorClamped01(float value) { gMousePressure = Clamp01(value); }
void SetPressureCurveBias(float value) { gPressureCurveBias = Clamp01(value); }

void CPenInputState::Reset() {
    holder_ = nullptr;
    scale1_ = 1.0f;
    scale2_ = 1.0f;
    sample_ = CPenSample{0.0f, 0.0f, kNoPenPressure, 1.0f, 0.0f, 0};
    sampled_ = 0;
    trackingPress_ = 0;
    word2_ = 0;
    keyboardFree_ = 0;
    scale3_ = 1.0f;
    scale4_ = 1.0f;
}

int32_t CPenInputState::GetPressureSample(CPenSample& out) const {
    // With bias 0.5 the curve is the identity, c = m; with bias 0.25 and m = 0.5 it is 0.5 / (2 x
    // 0.5 + 1) = 0.25.
    const float m = gMousePressure;
    // The curve passes through 1 at full mouse pressure whatever the bias; computed,
    // a bias of 0 would give 0 x infinity there.
    const float c = m >= 1.0f ? 1.0f : m / ((1.0f / gPressureCurveBias - 2.0f) * (1.0f - m) + 1.0f);
    out.flag = 0;
    if (sample_.pressure == kNoPenPressure) {
        gEraserInProximity = 0;
        out.x = sample_.x;
        out.y = sample_.y;
        out.altitude = sample_.altitude;
        out.azimuth = sample_.azimuth;
        out.flag = sample_.flag;
        out.pressure = c;
        return 1;
    }
    out = sample_;
    const float p = sample_.pressure;
    // Both branches meet at c = 0.5, where the factor is 1; at c = 0 a quarter of the pen's
    // pressure remains.
    if (c < 0.5f) {
        out.pressure = (1.5f * c + 0.25f) * p;
    } else {
        const float product = 2.0f * c * p;
        out.pressure = product >= 1.0f ? 1.0f : product;
    }
    out.flag = 1;
    return 0;
}

int32_t CPenInputState::IsLeftButtonDown() {
    CAppBase* app = App();
    return app ? app->IsLeftButtonDown() : 0;
}

zResult CPenInputState::FlushMouseEvents() {
    CAppBase* app = App();
    return app ? app->FlushMouseEvents() : kSuccess;
}

int32_t CPenInputState::IsTabletPresent() {
    const uint32_t reference[4] = {kDriverClassTablet, 0, 0, 0};
    uint32_t count = 0;
    return CountDriverElements(reference, &count) == 0 && count > 0 ? 1 : 0;
}
