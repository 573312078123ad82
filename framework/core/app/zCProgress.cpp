#include "framework/core/app/zCProgress.h"

#include "framework/core/app/zCAppServices.h"
#include "framework/core/math/zMath.h"

zCProgress::zCProgress(int32_t totalSteps, const zCString& text, int32_t styleFlag)
    : title(text), style(styleFlag), total(totalSteps) {
    if (Send(kProgressStart, 0)) fraction = kCancelled;
}

// The end's listeners redraw, and memory may run out there: a destructor lets nothing
// out, so an end that could not be shown is left untold.
zCProgress::~zCProgress() {
    try {
        Send(kProgressEnd, 0);
    } catch (...) {
    }
}

int32_t zCProgress::Send(uint32_t id, intptr_t p2) {
    return gApplication ? gApplication->RouteCommand(id, reinterpret_cast<intptr_t>(this), p2) : 0;
}

zResult zCProgress::SetProgress(float f) {
    if (fraction == kCancelled) return kUserCancelled;
    const uint64_t elapsed = clock.ElapsedMs();
    if (notBegun && elapsed >= startDelay) {
        notBegun = 0;
        if (int32_t answer = Send(kProgressBegin, 0)) {
            fraction = kCancelled;
            return answer;
        }
    }
    // A finished progress reports nothing more and keeps 1.
    if (fraction >= 1.0f) {
        fraction = 1.0f;
        return kSuccess;
    }
    fraction = f;
    if (notBegun || elapsed <= updateInterval) return kSuccess;
    if (int32_t answer = Send(kProgressValue, RoundHalfAway(f * kProgressScale))) return answer;
    clock.Start();
    return kSuccess;
}

float zCProgress::StepFraction() const {
    return total != 0 ? static_cast<float>(current) / static_cast<float>(total) : 0.0f;
}

zResult zCProgress::Advance(int32_t steps) {
    current += steps;
    return SetProgress(StepFraction());
}

zResult zCProgress::SetStep(int32_t currentStep, int32_t totalSteps) {
    if (totalSteps != -1) total = totalSteps;
    current = currentStep;
    return SetProgress(StepFraction());
}
