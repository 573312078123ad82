/*
 * Stamps the host's counters and subtracts readings already cut to whole units, so an elapsed time
 * can be off by almost one unit.
 */
#include "framework/core/time/CTimer.h"

#include "framework/host/clock.h"

CTimer::CTimer() { Start(); }

void CTimer::Start() {
    startSeconds = host::Ticks() / 60;
    startMilliseconds = host::Microseconds() / 1000;
    startMicroseconds = host::Microseconds();
}

uint64_t CTimer::ElapsedMs() const { return host::Microseconds() / 1000 - startMilliseconds; }

uint64_t CTimer::ElapsedSeconds() const { return host::Ticks() / 60 - startSeconds; }
