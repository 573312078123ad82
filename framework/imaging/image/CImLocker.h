#pragma once
// A scoped pixel lock: locks an image that is not run-length coded for the lifetime of
// the locker and hands out the address of its first pixel.

#include <cstdint>

#include "framework/core/base/zCBaseObject.h"

class CImageBase;

class CImLocker : public zCBaseObject {
public:
    // *pixels is the first pixel, or null when the image is missing, coded or has no
    // pixels; locked is 1 only when the lock succeeded.
    CImLocker(CImageBase* image, void** pixels);
    virtual ~CImLocker();
    CImLocker(const CImLocker&) = delete;
    CImLocker& operator=(const CImLocker&) = delete;

    CImageBase* image = nullptr;
    int32_t locked = 0;
};
