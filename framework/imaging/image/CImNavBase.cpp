/*
 * Opens an area of an image for pixel loops and closes it again. The constructor clips, locks and
 * only then publishes the size and strides, so an early return leaves valid 0 and first null. The
 * destructor leaves unlocking to UnlockImagePixels, which rebuilds the lock point from the same
 * rect.
 */
#include "framework/imaging/image/CImNavBase.h"

#include <algorithm>

#include "framework/imaging/image/CImageBase.h"
#include "framework/imaging/image/UnlockImagePixels.h"

CImNavBase::CImNavBase(CImageBase* img, const zCRect* r) {
    if (!img || !img->valid) return;
    const int32_t ox = img->originX;
    const int32_t oy = img->originY;
    // With originX 10, a span of -20 to 30 becomes -10 to 40 and is clipped to 0 to 40.
    if (r) {
        // In 64 bits, so that an origin near the 32-bit limits clips instead of wrapping.
        const int64_t left = std::max<int64_t>(int64_t(r->left) + ox, 0);
        const int64_t right = std::min<int64_t>(int64_t(r->right) + ox, img->width);
        const int64_t top = std::max<int64_t>(int64_t(r->top) + oy, 0);
        const int64_t bottom = std::min<int64_t>(int64_t(r->bottom) + oy, img->height);
        // Not inverted means 0 <= left <= right <= width, and the same for the rows.
        if (left <= right && top <= bottom) {
            rect = zCRect(int32_t(left), int32_t(top), int32_t(right), int32_t(bottom));
        }
        lockPoint = &rect;
    } else {
        rect = zCRect(0, 0, img->width, img->height);
    }
    void* p = nullptr;
    const zCPoint at(rect.left, rect.top);
    // A coded image locks with success but hands out null, so the pointer is tested too.
    if (img->LockPixels(&p, lockPoint ? &at : nullptr) != 0 || !p) return;
    first = p;
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
    rowPixels = img->rowPixels;
    rowBytes = img->rowBytes;
    bytesPerPixel = img->bytesPerPixel;
    image = img;
    valid = 1;
}

CImNavBase::~CImNavBase() {
    UnlockImagePixels(this);
    first = nullptr;
}

void UnlockImagePixels(CImNavBase* navigator) {
    if (!navigator) return;
    if (navigator->valid && navigator->image) {
        const zCPoint at(navigator->rect.left, navigator->rect.top);
        // unlocking what this locked cannot fail
        (void)navigator->image->UnlockPixels(navigator->lockPoint ? &at : nullptr);
    }
    // With valid and image cleared, a second call, such as the destructor's after an explicit one,
    // does nothing.
    navigator->image = nullptr;
    navigator->lockPoint = nullptr;
    navigator->valid = 0;
}
