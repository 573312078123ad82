/*
 * Gives the 32-bit and 8-bit images their run-length coding and resource loading, written once as
 * template members. GetFromRes passes Decode to CImageBase::LoadFromRes, which calls it back with
 * the picture in memory; the Image type then selects the DecodePicture overload, and that calls
 * the installed decoder. The static creators go through the shared resource helpers. Pixels live
 * either in the base's buffer or in block, and FreeBits drops both.
 */
#include "framework/imaging/image/CImageT.h"

#include "framework/core/resource/zResourceFile.h"
#include "framework/host/work_meter.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/imaging/image/ImageCoding.h"
#include "framework/imaging/image/zCImageDecoder.h"
#include "framework/imaging/rle/CRLE.h"
#include "framework/imaging/rle/CRLE8.h"

namespace {

zResult DecodePicture(zCStream* picture, CImage* image) {
    return gImageDecoder ? gImageDecoder->DecodeImage(picture, image) : kNotImplemented;
}

zResult DecodePicture(zCStream* picture, CImage8* image) {
    return gImageDecoder ? gImageDecoder->DecodeImage8(picture, image) : kNotImplemented;
}

}  // namespace

template <>
const CImageBase::PictureMessages CImageT<CImage, CRLE>::kMessages = {
    "Image load size failed.", "Image failed to load from resources."};
template <>
const CImageBase::PictureMessages CImageT<CImage8, CRLE8>::kMessages = {
    "Image8 load size failed.", "Image8 failed to load from resources."};

template <class Image, class Block>
CImageT<Image, Block>::~CImageT() {
    // Needed here because the base destructor frees only the buffer and knows nothing of block.
    delete block;
}

template <class Image, class Block>
void CImageT<Image, Block>::FreeBits() {
    delete block;
    // The image lives on after FreeBits, so a stale pointer would make IsCompressed wrong and be
    // deleted again by the destructor.
    block = nullptr;
    CImageBase::FreeBits();
}

template <class Image, class Block>
zResult CImageT<Image, Block>::Compress() {
    return CompressImage(*this, block);
}

template <class Image, class Block>
int32_t CImageT<Image, Block>::IsCompressed() {
    return ImageIsCoded(block);
}

template <class Image, class Block>
zResult CImageT<Image, Block>::Decompress() {
    return DecompressImage(*this, block);
}

template <class Image, class Block>
zResult CImageT<Image, Block>::Decode(zCStream* picture, CImageBase* image) {
    // A picture of the program's own resources (a pane's frame, a pin) is no part of the
    // work whose progress a meter follows, such as a file being opened.
    host::ScopedWorkMeter aside(nullptr);
    // The cast holds because LoadFromRes passes on the object GetFromRes was called on, and each
    // instantiation is the base of its own Image class.
    return DecodePicture(picture, static_cast<Image*>(image));
}

template <class Image, class Block>
zResult CImageT<Image, Block>::GetFromRes(uint32_t id, zCStream* stream, zCResourceDirectory* directory) {
    // Decode is static, so it fits the plain function pointer PictureDecoder.
    return LoadFromRes(id, stream, directory, Decode, kMessages);
}

template <class Image, class Block>
zResult CImageT<Image, Block>::GetFromRes(const zCString& name, zCStream* stream,
                                          zCResourceDirectory* directory) {
    return LoadFromRes(name, stream, directory, Decode, kMessages);
}

template <class Image, class Block>
Image* CImageT<Image, Block>::CreateFromRes(uint32_t id, zCStream* stream, zCResourceDirectory* directory) {
    return CreateLoadedResource<Image>(id, stream, directory);
}

template <class Image, class Block>
Image* CImageT<Image, Block>::CreateFromResByName(const zCString& name, zCStream* stream,
                                                  zCResourceDirectory* directory) {
    return CreateLoadedResource<Image>(name, stream, directory);
}

template <class Image, class Block>
Image* CImageT<Image, Block>::FindOrCreateFromRes(uint32_t id, zCStream* stream,
                                                  zCResourceDirectory* directory) {
    // Both depths use the same pool kind, so an id already registered for an 8-bit image is not
    // loaded again as a 32-bit one.
    return FindOrCreatePooledResource<Image>(kImagePoolKind, id, stream, directory);
}

template <class Image, class Block>
Image* CImageT<Image, Block>::FindOrCreateFromResByName(const zCString& name, zCStream* stream,
                                                        zCResourceDirectory* directory) {
    return FindOrCreatePooledResource<Image>(kImagePoolKind, name, stream, directory);
}

// The headers declare these two instantiations extern, so the member code is emitted here; a
// further Image type needs its own line.
template class CImageT<CImage, CRLE>;
template class CImageT<CImage8, CRLE8>;
