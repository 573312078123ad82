#pragma once
// The navigator over images of CPixel64 pixels (8 bytes each).

#include "framework/imaging/image/CImNavBase.h"
#include "framework/imaging/pixel/CPixel.h"

class CImNav64 : public CImNavOf<CPixel64> {
public:
    CImNav64(CImageBase* image, const zCRect* rect) : CImNavOf(image, rect) {}
    ~CImNav64() override = default;
};
