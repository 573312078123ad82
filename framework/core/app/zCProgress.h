#pragma once
// Progress of a long operation, reported to whoever listens without knowing who that
// is. Made on the stack of the operation, fed fractions or step counts, and let go at
// the end. It sends four commands through the application's command routing, each
// with the progress object as p1: kProgressStart at construction, kProgressBegin at
// the first report 200 ms or more later, kProgressValue with the fraction scaled by
// 16777215 at most every 50 ms after that, and kProgressEnd at destruction. A
// non-zero answer to the first two cancels: every later report returns
// kUserCancelled, and the operation is expected to stop and pass it up.

#include <cstdint>

#include "framework/core/time/CTimer.h"
#include "framework/core/base/zCBaseObject.h"
#include "framework/core/text/zCString.h"
#include "framework/core/base/zResult.h"

enum : uint32_t {
    kProgressStart = 0xF1000300,
    kProgressBegin = 0xF1000301,
    kProgressValue = 0xF1000302,
    kProgressEnd = 0xF1000303,
};

// p2 of kProgressValue for a fraction of 1.
constexpr float kProgressScale = 16777215.0f;

class zCProgress : public zCBaseObject {
public:
    // style: 1 asks the listeners for a busy indicator, 0 for a progress bar.
    zCProgress(int32_t total, const zCString& title, int32_t style);
    virtual ~zCProgress();
    zCProgress(const zCProgress&) = delete;
    zCProgress& operator=(const zCProgress&) = delete;

    // Stores the fraction (0..1) and sends it when the throttle allows. Returns 0,
    // kUserCancelled once cancelled, or a listener's non-zero answer. Once 1 or more
    // has been stored, later reports send nothing.
    zResult SetProgress(float fraction);
    // current += steps, then reports current / total.
    zResult Advance(int32_t steps);
    // Stores total (unless it is -1) and current, then reports current / total.
    zResult SetStep(int32_t current, int32_t total);

    zCString title;
    int32_t style;
    int32_t total;
    int32_t current = 0;
    // The last fraction given; kCancelled once a listener cancelled.
    float fraction = 0;
    // Started at construction, restarted after each value sent.
    CTimer clock;
    uint32_t updateInterval = 50;  // ms between values sent
    uint32_t startDelay = 200;     // ms before anything but kProgressStart is sent
    int32_t notBegun = 1;

    static constexpr float kCancelled = -1.0f;

private:
    // current / total; a total of 0 gives 0.
    float StepFraction() const;
    int32_t Send(uint32_t id, intptr_t p2);
};
