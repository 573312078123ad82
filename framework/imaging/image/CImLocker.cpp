/*
 * Ties a pixel lock to a scope, with locked recording whether the destructor has to unlock.
 */
#include "framework/imaging/image/CImLocker.h"

#include "framework/imaging/image/CImageBase.h"

CImLocker::CImLocker(CImageBase* img, void** pixels) : image(img) {
    *pixels = nullptr;
    // Returning here leaves locked at 0.
    if (!image || image->IsCompressed()) return;
    if (image->LockPixels(pixels) == kSuccess) {
        locked = 1;
    } else {
        *pixels = nullptr;
    }
}

CImLocker::~CImLocker() {
    if (locked) (void)image->UnlockPixels();  // unlocking what this locked cannot fail
}
