#pragma once
// An animation clock: maps the time since its start to a value between two ends,
// once, repeating or back and forth, with optional quantisation and an easing curve.
// Nothing runs by itself; the owner asks GetValue() when it needs the value.

#include <cstdint>

#include "framework/core/time/CTimer.h"
#include "framework/core/resource/zCResourceObject.h"
#include "framework/core/math/zMath.h"

class CTimeTrack : public zCResourceObject {
public:
    enum : int32_t { kOnce = 0, kRepeat = 1, kBackAndForth = 2 };

    CTimeTrack(float from, float to, float duration, float steps, int32_t loopMode, int32_t running);
    ~CTimeTrack() override = default;

    // The value at this moment. A single run clears running at its end; the value is
    // computed from the clock whether running is set or not.
    float GetValue();

    float from;
    float to;
    float duration;  // milliseconds per cycle; above 0
    float steps;     // above 0: the cycle position is rounded down to multiples of 1 / steps
    int32_t loopMode;
    int32_t running;
    CTimer clock;
    int32_t easing = kEaseSmoothstep;
    float easingParameter = 0.75f;
};
