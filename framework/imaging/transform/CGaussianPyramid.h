#pragma once
// Successively halved, low-pass filtered copies of an image, so that drawing at a small
// scale samples a copy close to the output size instead of skipping source pixels.
// Level k is the source reduced k + 1 times: ceil(w / 2) x ceil(h / 2) of the image
// before it, level pixel (i, j) centred on pixel (2i, 2j). All four channels, alpha
// included, are filtered alike (straight alpha).
//
// Each reduction is separable 5-tap filtering: rows into 16-bit channel sums with
// weights in 1/257 (a white pixel sums to exactly 65535), then columns back to 8 bits
// with weights in 1/256 and one shift by 16, so no division is needed and a uniform
// image stays exactly uniform.

#include <cstdint>

#include "framework/core/base/zCBaseObject.h"
#include "framework/core/base/zResult.h"

class CImage;
class CImNav;

class CGaussianPyramid : public zCBaseObject {
public:
    static constexpr int32_t kMaxLevels = 24;
    // Indices into the kernels.
    enum {
        kInteriorCentre, kInteriorInner, kInteriorOuter,
        kEdgeCentre, kEdgeInner, kEdgeOuter,
        kNearEdgeCentre, kNearEdgeInner, kNearEdgeOuter,
        kKernelSize
    };

    CGaussianPyramid();
    virtual ~CGaussianPyramid();
    CGaussianPyramid(const CGaussianPyramid&) = delete;
    CGaussianPyramid& operator=(const CGaussianPyramid&) = delete;

    // Stores a and computes both kernel sets from c = 0.25 - a / 2.
    void SetKernel(float a);
    // Discards all levels and builds them from source (none: an empty pyramid and 0).
    // kDamagedObject for an invalid source or one with a side below 1; kOutOfMemory
    // when a level or the work image cannot be had, keeping the levels made so far.
    zResult Build(CImage* source);
    // One filtered halving of src into dst (ceil(w / 2) x ceil(h / 2)) through work (at
    // least 2 * dst width x src height words). kOutOfMemory when an image has no pixels,
    // kBadParameter when the sizes do not fit together.
    zResult Reduce(CImage* src, CImage* dst, CImage* work);
    // The level to sample for a drawing scale 0 < scale <= 0.5: the image halved
    // trunc(log2(1 / scale)) times; null when that level was not built.
    CImage* GetLevelForScale(float scale);
    // The first lock opens a navigator on every level, later ones check them;
    // kDamagedObject when a level has none or no pixels.
    zResult Lock();
    void Unlock();
    void ReleaseNavigators();
    void Clear();

    CImage* levels[kMaxLevels] = {};
    CImNav* navigators[kMaxLevels] = {};
    int32_t lockCount = 0;
    int32_t levelCount = 0;
    int32_t sourceWidth = 0;
    int32_t sourceHeight = 0;
    int32_t kernel257[kKernelSize] = {};
    int32_t kernel256[kKernelSize] = {};
    float kernelParameter = 0.5f;
};
