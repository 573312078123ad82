#pragma once
// Reference counts of the grain images that paint layers name. A layer retains the
// image it takes and releases it when it lets go; the last release deletes the image,
// unless its held flag is set: a registry (the layer manager's) then owns it. This is
// what lets two layers name one image without two owners deleting it.

#include <cstdint>

#include "framework/core/base/zResult.h"

class CImage8;

// One more reference to the image; kOutOfMemory when the count cannot be recorded
// (nothing changed). A null image: 0.
[[nodiscard]] zResult RetainGrainImage(CImage8* image);
// One reference fewer; at the last one the image is deleted while its held flag is 0.
// A null image, or one never retained, is left alone.
void ReleaseGrainImage(CImage8* image);
// The references the image has; 0 for one never retained.
int32_t GrainImageReferences(const CImage8* image);
