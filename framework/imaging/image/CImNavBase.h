#pragma once
// A navigator: the one way pixel loops reach an image's pixels. Made on the stack over
// an image and an optional rectangle, it clips the rectangle (shifted by the image's
// origin) to the image, locks the pixels and records the area's first pixel, size and
// row stride; its destructor unlocks them. Loops then walk rows by rowBytes (or
// rowPixels) and never need to know the image's class or row alignment.
//
// A navigator over no image, an empty image or a coded one is not valid (valid 0,
// width and height 0, first null). A rectangle wholly outside the image gives a valid
// navigator of size 0 whose first pointer is the buffer's first pixel.
//
// The image must outlive the navigator and must not be re-created, resized, freed or
// (de)compressed while it is open. Any number may be open on one image at once.

#include <cstddef>
#include <cstdint>

#include "framework/core/base/zCBaseObject.h"
#include "framework/core/math/zCRect.h"

class CImageBase;

class CImNavBase : public zCBaseObject {
public:
    CImNavBase(CImageBase* image, const zCRect* rect);
    virtual ~CImNavBase();
    CImNavBase(const CImNavBase&) = delete;
    CImNavBase& operator=(const CImNavBase&) = delete;

    CImageBase* image = nullptr;
    int32_t valid = 0;
    int32_t width = 0;
    int32_t height = 0;
    // The area in the image's buffer coordinates, after the origin and clipping.
    zCRect rect;
    // &rect when a rectangle was given (its top-left is the lock point), else null.
    zCRect* lockPoint = nullptr;
    // Pixel (x, y) of the area lies at first + y·rowBytes + x·bytesPerPixel.
    void* first = nullptr;
    int32_t rowPixels = 0;
    int32_t rowBytes = 0;
    int32_t bytesPerPixel = 0;
};

// The typed view that the concrete navigators share: pixel addresses in units of P.
// Offsets are taken in ptrdiff_t so that row arithmetic never overflows.
template <class P>
class CImNavOf : public CImNavBase {
public:
    using Pixel = P;
    CImNavOf(CImageBase* image, const zCRect* rect) : CImNavBase(image, rect) {}

    P* First() const { return static_cast<P*>(first); }
    // The first pixel of row y of the area.
    P* Row(int32_t y) const {
        return reinterpret_cast<P*>(static_cast<unsigned char*>(first) + ptrdiff_t(y) * rowBytes);
    }
    P& At(int32_t x, int32_t y) const { return Row(y)[x]; }
};
