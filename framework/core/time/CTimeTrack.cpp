/*
 * Computes an animated value afresh from the clock at each call: elapsed time becomes a cycle
 * position t, which is quantised, eased and scaled between from and to.
 */
#include "framework/core/time/CTimeTrack.h"

#include <cmath>

CTimeTrack::CTimeTrack(float fromValue, float toValue, float durationMs, float stepCount, int32_t mode, int32_t run)
    : from(fromValue), to(toValue), duration(durationMs), steps(stepCount), loopMode(mode), running(run) {
    if (running) {
        clock.Start();
        running = 1;
    }
}

float CTimeTrack::GetValue() {
    float e = static_cast<float>(clock.ElapsedMs());
    if (easing == kEaseOvershoot && loopMode == kOnce) e = e * 0.8f;
    const float r = to - from;
    if (r == 0) return to;

    float t = 0;
    bool backward = false;
    switch (loopMode) {
        case kRepeat: {
            const float q = e / duration;
            t = q - std::trunc(q);
            break;
        }
        case kBackAndForth: {
            // One cycle out and back takes twice the duration.
            const float u = e * 0.5f / duration;
            const float f = u - std::trunc(u);
            if (f > 0.5f) {
                // Maps f from 0.5..1 to t from 1 down to 0: with duration 1000, 1500 ms gives f =
                // 0.75 and t = 0.5.
                t = (f - 0.5f) * -2.0f + 1.0f;
                backward = true;
            } else {
                t = 2.0f * f;
            }
            break;
        }
        case kOnce:
            t = e / duration;
            if (t >= 0.9999f) {
                running = 0;
                return to;
            }
            break;
        default:
            break;
    }
    // With steps = 4, t = 0.6 becomes 0.5.
    if (steps > 0) t = std::trunc(t * steps) / steps;
    // The return path mirrors the eased curve.
    if (backward) t = 1.0f - t;
    t = ApplyEasing(easing, easingParameter, t);
    if (backward) t = 1.0f - t;

    const float v = t * r + from;
    // Overshoot is left out because its curve passes the target before the run is over; that run
    // ends at the test on t above.
    if (loopMode == kOnce && easing != kEaseOvershoot && ((r > 0 && v >= to) || (r < 0 && to >= v))) {
        running = 0;
        return to;
    }
    return v;
}
