#pragma once
// Moves a target image's drawing origin for a scope and puts it back on every way out:
// a widget draws in its own coordinates into its parent's target.

#include <cstdint>

#include "framework/core/math/zCPoint.h"
#include "framework/imaging/image/CImage.h"

class OriginShift {
public:
    OriginShift(CImage* target, const zCPoint& by) : target_(target), x_(target->originX), y_(target->originY) {
        target->originX += by.x;
        target->originY += by.y;
    }
    ~OriginShift() {
        target_->originX = x_;
        target_->originY = y_;
    }
    OriginShift(const OriginShift&) = delete;
    OriginShift& operator=(const OriginShift&) = delete;

private:
    CImage* target_;
    int32_t x_;
    int32_t y_;
};
