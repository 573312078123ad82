#pragma once
// The navigator over 16-bit images (CImage16): pixels are 16-bit words.

#include <cstdint>

#include "framework/imaging/image/CImNavBase.h"

class CImNav16 : public CImNavOf<uint16_t> {
public:
    CImNav16(CImageBase* image, const zCRect* rect) : CImNavOf(image, rect) {}
    ~CImNav16() override = default;
};
