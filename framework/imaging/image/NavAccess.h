#pragma once
// Small helpers for the pixel loops that take navigators of either depth: typed row
// access and the two depth conversions (8-bit values enter 32-bit images as opaque
// grey and leave them as the mean of red, green and blue).

#include <cstddef>
#include <cstdint>

#include "framework/core/base/zResult.h"
#include "framework/imaging/image/CImNavBase.h"
#include "framework/imaging/pixel/CPixel.h"
#include "framework/imaging/pixel/PixelHelpers.h"

// Row y of the navigator's area in units of P.
template <class P>
inline P* NavRow(const CImNavBase& nav, int32_t y) {
    return reinterpret_cast<P*>(static_cast<unsigned char*>(nav.first) + ptrdiff_t(y) * nav.rowBytes);
}

// What the shared argument checks answer: go on with the operation, or stop now with
// result (which may be success: an empty destination needs no work).
struct NavCheck {
    bool goOn;
    zResult result;
};
inline NavCheck NavGoOn() { return {true, kSuccess}; }
inline NavCheck NavStop(zResult result) { return {false, result}; }

inline bool NavUsable(const CImNavBase* nav) { return nav && nav->valid; }
inline bool NavEmpty(const CImNavBase& nav) { return nav.width <= 0 || nav.height <= 0; }
inline bool NavSameSize(const CImNavBase& a, const CImNavBase& b) {
    return a.width == b.width && a.height == b.height;
}

inline void StorePixel(CPixel& dst, CPixel src) { dst = src; }
inline void StorePixel(uint8_t& dst, CPixel src) { dst = uint8_t(GreyLevel(src)); }
inline void StorePixel(CPixel& dst, uint8_t src) { dst = GreyPixel(src); }
inline void StorePixel(uint8_t& dst, uint8_t src) { dst = src; }

// Calls f(D{}, S{}) with the pixel types of the two depths (4: CPixel, 1: byte);
// answers false for any other pair.
template <class F>
inline bool ForDepthPair(int32_t dstDepth, int32_t srcDepth, F&& f) {
    if (dstDepth == 4 && srcDepth == 4) {
        f(CPixel{}, CPixel{});
    } else if (dstDepth == 4 && srcDepth == 1) {
        f(CPixel{}, uint8_t{});
    } else if (dstDepth == 1 && srcDepth == 4) {
        f(uint8_t{}, CPixel{});
    } else if (dstDepth == 1 && srcDepth == 1) {
        f(uint8_t{}, uint8_t{});
    } else {
        return false;
    }
    return true;
}
