#pragma once
// The navigator over 8-bit images (CImage8): pixels are bytes.

#include <cstdint>

#include "framework/imaging/image/CImNavBase.h"

class CImNav8 : public CImNavOf<uint8_t> {
public:
    CImNav8(CImageBase* image, const zCRect* rect) : CImNavOf(image, rect) {}
    ~CImNav8() override = default;

    void Fill(uint8_t value);
};
