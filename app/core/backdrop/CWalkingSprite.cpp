/*
 * Works out, one heartbeat at a time, where a figure crossing the window on straight legs stands
 * next. Advance does the waiting, picks each new leg and fills in the step, but progress along the
 * leg grows only when the caller hands that step to Moved.
 */
#include "app/core/backdrop/CWalkingSprite.h"

#include <cmath>

namespace {

// The first of the five colour pictures, the pace, the length of a stride and how far
// the figure sways off its leg.
constexpr uint32_t kFirstSpriteColourId = 54302;
constexpr uint64_t kSpriteStepMs = 300;
constexpr float kSpriteStride = 50.0f;
constexpr float kSpriteSwing = 20.0f;

}  // namespace

bool CWalkingSprite::Advance(float width, float height, Step* step) {
    const float W = width;
    const float H = height;
    if (state_ == 0) return false;
    if (state_ == 1) {
        if (startClock_.ElapsedSeconds() <= 1) return false;
        state_ = 2;
        stepClock_.Start();
        // Any value from 1 up makes the next paced call choose a leg, which starts at target_,
        // here a point on the left edge.
        progress_ = 2.0f;
        start_ = zCFPoint(0.0f, Fraction() * H);
        target_ = start_;
        // The shift scales the draw to 0..4: 32768 * 5 = 163840 gives 2.
        colourId_ = kFirstSpriteColourId + ((Draw() * 5) >> 16);
        return false;
    }
    if (stepClock_.ElapsedMs() <= kSpriteStepMs) return false;
    stepClock_.Start();

    if (progress_ >= 1.0f) {
        start_ = target_;
        progress_ = 0.0f;
        switch (Draw() & 3) {
            case 0: target_ = zCFPoint(0.0f, Fraction() * H); break;
            case 1: target_ = zCFPoint(W, Fraction() * H); break;
            case 2: target_ = zCFPoint(Fraction() * W, 0.0f); break;
            default: target_ = zCFPoint(Fraction() * W, H); break;
        }
        // Never along one edge: the target goes to the opposite one.
        if (target_.x == W && start_.x == W)
            target_.x = 0.0f;
        else if (target_.x == 0.0f && start_.x == 0.0f)
            target_.x = W;
        else if (target_.y == H && start_.y == H)
            target_.y = 0.0f;
        else if (target_.y == 0.0f && start_.y == 0.0f)
            target_.y = H;
    }

    const zCFPoint d(target_.x - start_.x, target_.y - start_.y);
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    const float steps = length / kSpriteStride;
    const float increment = 1.0f / steps;
    // A leg of 500 has 10 steps of 0.1, so it starts at a random point up to 0.05.
    if (progress_ == 0.0f) progress_ = increment * 0.5f * Fraction();
    zCFPoint p(start_.x + d.x * progress_, start_.y + d.y * progress_);
    // At right angles to the leg and 20 long: (300, 400) gives (16, -12). Each Moved adds 1 to
    // steps * progress_, so the rounded value switches between odd and even and the sway changes
    // sides.
    const zCFPoint q(kSpriteSwing * d.y / length, -kSpriteSwing * d.x / length);
    if (RoundHalfAway(steps * progress_) & 1)
        p = zCFPoint(p.x - q.x, p.y - q.y);
    else
        p = zCFPoint(p.x + q.x, p.y + q.y);
    step->at = p;
    step->leg = d;
    step->increment = increment;
    return true;
}
