/*
 * Turns elapsed time into a whole number of steps from start, so the result depends on the clock
 * and not on how often StepValue is called.
 */
#include "framework/core/time/CTimeStep.h"

#include <cmath>

CTimeStep::CTimeStep(float startValue, float targetValue, float intervalMs, float stepSize, int32_t run)
    : interval(intervalMs), step(stepSize), current(startValue), target(targetValue), running(run),
      start(startValue) {
    if (running) clock.Start();
}

float CTimeStep::StepValue() {
    if (current == target) {
        running = 0;
        return current;
    }
    float e = static_cast<float>(clock.ElapsedMs());
    if (easing == kEaseOvershoot) e = e * 0.8f;
    const float s = target > current ? std::fabs(step) : -std::fabs(step);
    // With start 0, target 10, step 3 and interval 100, 250 ms gives n = 2 and v = 6; 400 ms gives
    // 12, which ends the move at 10.
    const float n = std::trunc(e / interval);
    const float v = n * s + start;
    current = v;
    // The end test is made on the linear value, so an eased value may overshoot first.
    if ((s >= 0 && v >= target) || (s < 0 && target >= v)) {
        running = 0;
        current = target;
        return target;
    }
    if (easing < kEaseSmoothstep || easing > kEaseGain) return v;
    const float range = target - start;
    return start + ApplyEasing(easing, easingParameter, (v - start) / range) * range;
}
