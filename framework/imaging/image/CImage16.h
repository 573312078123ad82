#pragma once
// A 16-bit image: one 16-bit value per pixel.

#include <cstdint>

#include "framework/imaging/image/CImageBase.h"

class CImage16 : public CImageBase {
public:
    explicit CImage16(bool alignedRows = false);
    // Creates the pixels (aligned rows when asked); on failure the image is empty, so
    // callers test valid.
    CImage16(int32_t width, int32_t height, bool alignedRows = false);
    ~CImage16() override = default;

    // 16-bit images are never stored as resources: both report kNotImplemented.
    zResult GetFromRes(uint32_t id, zCStream* stream, zCResourceDirectory* directory) override;
    zResult GetFromRes(const zCString& name, zCStream* stream, zCResourceDirectory* directory) override;
};
