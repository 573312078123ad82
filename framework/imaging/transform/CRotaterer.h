#pragma once
// A source image with its pyramid and a set of drawing parameters (angle in turns,
// position, zoom, inversion), drawn either as a rotated, scaled fill that repeats the
// source endlessly in both directions, or scaled and unrotated over a destination.
// Below a drawing scale of 0.5 both sample the pyramid level that the scale picks,
// otherwise the source itself.

#include <cstdint>

#include "framework/core/base/zCBaseObject.h"
#include "framework/core/math/zCRect.h"
#include "framework/core/base/zResult.h"
#include "framework/imaging/transform/CGaussianPyramid.h"

class CImage;

class CRotaterer : public zCBaseObject {
public:
    CRotaterer() = default;
    virtual ~CRotaterer();
    CRotaterer(const CRotaterer&) = delete;
    CRotaterer& operator=(const CRotaterer&) = delete;

    // Replaces the source (deleting the old one unless it is held) and rebuilds the
    // pyramid from it.
    zResult SetImage(CImage* image);
    // Fills the clip area of dst (null: all of it) with the source rotated, scaled and
    // tiled, centred on (width / 2, height / 2) shifted by (offX, offY).
    // kDamagedObject when the scale needs a level that was not built, kOutOfMemory when
    // an image has no pixels.
    zResult Draw(CImage* dst, int32_t useFactor, float width, float height, float offX, float offY,
                 const zCRect* clip);
    // Draw over the whole destination with no offset; 0 for no destination.
    zResult DrawImage(CImage* dst, int32_t useFactor, const zCRect* clip);
    // Composites the source scaled, not rotated, over dst, centred on (width × x -
    // originX, height × y - originY); the area touched is kept in lastRect.
    zResult DrawScaled(CImage* dst, int32_t useFactor, float width, float height, float originX,
                       float originY);

    // 7.6 z^3 + 0.05, times the zoom factor when asked for.
    float Scale(int32_t useFactor) const;

    float angle = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float zoom = 0.5f;
    float zoomFactor = 1.0f;
    float inversion = 0.0f;
    CImage* source = nullptr;
    zCRect lastRect;
    CGaussianPyramid pyramid;

private:
    void ReleaseSource();
};
