#pragma once
// Moves a value toward a target in whole steps as time passes, with an easing curve
// on the value it returns. Owners retarget it by setting start = current and the new
// target, restarting the clock and setting running to 1; they ask StepValue() while
// running is 1 and read current otherwise.

#include <cstdint>

#include "framework/core/time/CTimer.h"
#include "framework/core/resource/zCResourceObject.h"
#include "framework/core/math/zMath.h"

class CTimeStep : public zCResourceObject {
public:
    // Starts idle at `start` unless running is non-zero.
    CTimeStep(float start, float target, float interval, float step, int32_t running);
    ~CTimeStep() override = default;

    // The value at this moment. Stops the move, with current set to the target
    // exactly, once the stepped value reaches or passes it.
    float StepValue();

    float interval;  // milliseconds per step; above 0
    float step;      // only its magnitude counts: the direction follows the target
    float current;   // the last linear value
    float target;
    int32_t running;
    float start;     // the value when the clock was started
    CTimer clock;
    int32_t easing = kEaseSmoothstep;
    float easingParameter = 0.75f;
};
