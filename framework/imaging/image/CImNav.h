#pragma once
// The navigator over 32-bit images (CImage): pixels are CPixel words.

#include "framework/imaging/image/CImNavBase.h"
#include "framework/imaging/pixel/CPixel.h"

class CImNav : public CImNavOf<CPixel> {
public:
    CImNav(CImageBase* image, const zCRect* rect) : CImNavOf(image, rect) {}
    ~CImNav() override = default;

    // 1 when some pixel of the area has alpha below 255; an empty area gives 0.
    int32_t HasTransparency() const;
    void Fill(const CPixel& value);
};
