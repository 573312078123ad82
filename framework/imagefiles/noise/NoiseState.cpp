/*
 * Holds the shared noise seed, random state and gradient table, fills that table on first request
 * and can clear all three.
 */
#include "framework/imagefiles/noise/NoiseState.h"

#include <cmath>

RandomState gNoiseSeed;
RandomState gNoiseRandom;
NoiseGradientVector gNoiseGradients[kNoiseGradientCount];

void FillNoiseGradients() {
    // Sine and cosine are never both near zero, so a filled entry 0 cannot look empty.
    if (gNoiseGradients[0].gs != 0 || gNoiseGradients[0].gc != 0) return;
    gNoiseRandom = {10000, 0};
    for (NoiseGradientVector& entry : gNoiseGradients) {
        const float a = static_cast<float>(NoiseStep(gNoiseRandom).r) / 65535.0f * 6.2831855f;
        entry.gs = RoundHalfAwayDouble(std::sin(static_cast<double>(a)) * 32767.0);
        entry.gc = RoundHalfAwayDouble(std::cos(static_cast<double>(a)) * 32767.0);
    }
}

void ResetNoiseStateForTests() {
    gNoiseSeed = {};
    gNoiseRandom = {};
    for (NoiseGradientVector& entry : gNoiseGradients) entry = {0, 0};
}
