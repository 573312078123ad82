#pragma once
// An 8-bit image: grey levels, masks and alpha planes, one byte per pixel.

#include <cstdint>

#include "framework/imaging/CImageBase.h"

class CRLE8;

class CImage8 : public CImageBase {
public:
    CImage8();
    // Creates the pixels; on failure the image is empty, so callers test valid.
    CImage8(int32_t width, int32_t height);
    // Deletes the block, then the base frees the buffer.
    ~CImage8() override;

    // Deletes the block too.
    void FreeBits() override;
    // Keeps the pixels coded in the block when that saves at least a fifth (never for
    // aligned rows); the buffer is then freed and navigators find no pixels.
    zResult Compress() override;
    int32_t IsCompressed() override;
    // Decodes the block back into a buffer of packed rows.
    zResult Decompress() override;

    // The pixels while they are kept coded, else null.
    CRLE8* block = nullptr;
};
