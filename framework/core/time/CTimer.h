#pragma once
// Stamps a moment on the host clock and tells how much time has passed since. All
// times are 64-bit, so elapsed times never wrap.

#include <cstdint>

#include "framework/core/resource/zCResourceObject.h"

class CTimer : public zCResourceObject {
public:
    // Stamps the clock.
    CTimer();
    ~CTimer() override = default;

    // Stamps the clock again.
    void Start();
    // Milliseconds since the stamp.
    uint64_t ElapsedMs() const;
    // Whole seconds since the stamp, counted in ticks of 1/60 s.
    uint64_t ElapsedSeconds() const;

    uint64_t startSeconds = 0;       // ticks / 60
    uint64_t startMilliseconds = 0;  // microseconds / 1000
    uint64_t startMicroseconds = 0;  // a second reading of the microsecond counter
};
