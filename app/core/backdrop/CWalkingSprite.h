#pragma once
// CWalkingSprite: the little figure a key sends walking over the window, from edge to
// edge, until any other key stops it. It keeps its path, its pace and its generator; the
// main backdrop draws each step (CPGXBackdrop::StepWalkingSprite).

#include <cstdint>

#include "framework/core/math/zCFPoint.h"
#include "framework/core/math/zMath.h"
#include "framework/core/time/CTimer.h"

class CWalkingSprite {
public:
    // One step to draw: where the figure stands, the leg it walks along, and how far the
    // step takes it on the leg.
    struct Step {
        zCFPoint at;
        zCFPoint leg;
        float increment = 0.0f;
    };

    // The generator is seeded from the time.
    CWalkingSprite() { SeedRandomFromTime(&random_); }

    // Arms the sprite: it sets out a second later.
    void Start() {
        state_ = 1;
        startClock_.Start();
    }
    void Stop() { state_ = 0; }
    // Armed or walking.
    bool IsOn() const { return state_ != 0; }
    // 0 off, 1 armed, 2 walking.
    int32_t State() const { return state_; }
    // The colour picture it was given when it set out.
    uint32_t ColourId() const { return colourId_; }

    // The heartbeat's turn in a window of the size: true with the step to draw once the
    // pace allows one; false while it is off, armed, setting out or between steps.
    bool Advance(float width, float height, Step* step);
    // The step was drawn: the figure moves on along its leg.
    void Moved(const Step& step) { progress_ += step.increment; }

private:
    friend struct BackdropProbe;

    // One draw of the generator: 0..65535.
    uint32_t Draw() { return DrawRandom(random_) & 0xFFFF; }
    float Fraction() { return static_cast<float>(Draw()) / 65535.0f; }

    // 0 off, 1 armed, 2 walking.
    int32_t state_ = 0;
    CTimer startClock_;
    CTimer stepClock_;
    zCFPoint start_;
    zCFPoint target_;
    // Where on the leg it stands, 0..1; above 1 a new leg starts.
    float progress_ = 0.0f;
    RandomState random_;
    uint32_t colourId_ = 0;
};
