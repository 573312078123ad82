#pragma once
// A 32-bit image: each pixel a CPixel (0xAARRGGBB, straight alpha).

#include <cstdint>

#include "framework/imaging/image/CImageBase.h"
#include "framework/imaging/pixel/CPixel.h"

class CImNav;
class CRLE;

class CImage : public CImageBase {
public:
    explicit CImage(bool alignedRows = false);
    // Creates the pixels (aligned rows when asked); on failure the image is empty, so
    // callers test valid.
    CImage(int32_t width, int32_t height, bool alignedRows = false);
    // Deletes the block, then the base frees the buffer.
    ~CImage() override;

    // Deletes the block too.
    void FreeBits() override;
    // Keeps the pixels coded in the block when that saves at least a fifth (never for
    // aligned rows); the buffer is then freed and navigators find no pixels.
    zResult Compress() override;
    int32_t IsCompressed() override;
    // Decodes the block back into a buffer of packed rows.
    zResult Decompress() override;

    zResult GetFromRes(uint32_t id, zCStream* stream, zCResourceDirectory* directory) override;
    zResult GetFromRes(const zCString& name, zCStream* stream, zCResourceDirectory* directory) override;

    // A new image loaded from the resource record; null when it cannot be made or
    // loaded. A null stream stands for the system resource file.
    static CImage* CreateFromRes(uint32_t id, zCStream* stream, zCResourceDirectory* directory);
    static CImage* CreateFromResByName(const zCString& name, zCStream* stream, zCResourceDirectory* directory);
    // The image registered in the application's image pool under the id or name, else a
    // new one loaded and registered there (the pool then owns it). Null when loading or
    // registering fails, and when the image registered there is of another depth.
    static CImage* FindOrCreateFromRes(uint32_t id, zCStream* stream, zCResourceDirectory* directory);
    static CImage* FindOrCreateFromResByName(const zCString& name, zCStream* stream, zCResourceDirectory* directory);

    // A bilinear sample at (x, y), 16.16 fixed point, in the navigator's area; outside
    // the area pixels read as transparent black, so the edge fades out within one pixel
    // while keeping its colour.
    static void SampleBilinear(CPixel& out, const CImNav* nav, int32_t x, int32_t y);

    // The pixels while they are kept coded, else null.
    CRLE* block = nullptr;
};
