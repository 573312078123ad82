#pragma once
// A list of 32-bit images, loadable from an 'imlt' record (see zCImageListT).

#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/zCImageListT.h"

// 'imlt'
constexpr uint32_t kImageListType = 0x696D6C74;

class zCImageList : public zCImageListT<zCImageList, CImage, kImageListType> {
public:
    explicit zCImageList(uint32_t exclusiveFlag = 1) : zCImageListT(exclusiveFlag) {}
    ~zCImageList() override = default;
};
