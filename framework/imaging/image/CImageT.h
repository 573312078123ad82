#pragma once
// What the 32-bit and the 8-bit image share: pixels that may be kept coded in a
// run-length block, and loading from image resources through the installed decoder.
// Image is the derived class, Block its run-length block; both instantiations are
// made in CImageT.cpp.

#include <cstdint>

#include "framework/imaging/image/CImageBase.h"

template <class Image, class Block>
class CImageT : public CImageBase {
public:
    // Deletes the block, then the base frees the buffer.
    ~CImageT() override;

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
    static Image* CreateFromRes(uint32_t id, zCStream* stream, zCResourceDirectory* directory);
    static Image* CreateFromResByName(const zCString& name, zCStream* stream, zCResourceDirectory* directory);
    // The image registered in the application's image pool under the id or name, else a
    // new one loaded and registered there (the pool then owns it). Null when loading or
    // registering fails, and when the image registered there is of another depth.
    static Image* FindOrCreateFromRes(uint32_t id, zCStream* stream, zCResourceDirectory* directory);
    static Image* FindOrCreateFromResByName(const zCString& name, zCStream* stream, zCResourceDirectory* directory);

    // The pixels while they are kept coded, else null.
    Block* block = nullptr;

protected:
    CImageT() : CImageBase(false) {}

private:
    // Hands the picture to the installed decoder for this depth; kNotImplemented when
    // none is installed.
    static zResult Decode(zCStream* picture, CImageBase* image);
    // The texts of the load failures reported for this depth.
    static const PictureMessages kMessages;
};
