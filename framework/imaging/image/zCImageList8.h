#pragma once
// A list of 8-bit images, loadable from an 'iml8' record (see zCImageListT).

#include "framework/imaging/image/CImage8.h"
#include "framework/imaging/image/zCImageListT.h"

// 'iml8'
constexpr uint32_t kImageList8Type = 0x696D6C38;

class zCImageList8 : public zCImageListT<zCImageList8, CImage8, kImageList8Type> {
public:
    explicit zCImageList8(uint32_t exclusiveFlag = 1) : zCImageListT(exclusiveFlag) {}
    ~zCImageList8() override = default;
};
