#pragma once
// An 8-bit image: grey levels, masks and alpha planes, one byte per pixel.

#include <cstdint>

#include "framework/imaging/image/CImageBase.h"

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
    zResult GetFromRes(uint32_t id, zCStream* stream, zCResourceDirectory* directory) override;
    zResult GetFromRes(const zCString& name, zCStream* stream, zCResourceDirectory* directory) override;

    // A new image loaded from the resource record; null when it cannot be made or
    // loaded. A null stream stands for the system resource file.
    static CImage8* CreateFromRes(uint32_t id, zCStream* stream, zCResourceDirectory* directory);
    static CImage8* CreateFromResByName(const zCString& name, zCStream* stream, zCResourceDirectory* directory);
    // The image registered in the application's image pool under the id or name, else a
    // new one loaded and registered there (the pool then owns it). Null when loading or
    // registering fails, and when the image registered there is of another depth.
    static CImage8* FindOrCreateFromRes(uint32_t id, zCStream* stream, zCResourceDirectory* directory);
    static CImage8* FindOrCreateFromResByName(const zCString& name, zCStream* stream, zCResourceDirectory* directory);

    // The pixels while they are kept coded, else null.
    CRLE8* block = nullptr;
};
