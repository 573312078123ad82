#include "framework/imaging/image/CImage8.h"

#include "framework/core/resource/zResourceFile.h"
#include "framework/imaging/rle/CRLE8.h"
#include "framework/imaging/image/ImageCoding.h"
#include "framework/imaging/image/zCImageDecoder.h"

CImage8::CImage8() : CImageBase(false) { bitsPerPixel = 8; }

CImage8::CImage8(int32_t w, int32_t h) : CImage8() { Create(w, h); }

CImage8::~CImage8() { delete block; }

void CImage8::FreeBits() {
    delete block;
    block = nullptr;
    CImageBase::FreeBits();
}

zResult CImage8::Compress() { return CompressImage(*this, block); }

int32_t CImage8::IsCompressed() { return ImageIsCoded(block); }

zResult CImage8::Decompress() { return DecompressImage(*this, block); }
namespace {

zResult Decode(zCStream* picture, CImageBase* image) {
    return gImageDecoder ? gImageDecoder->DecodeImage8(picture, static_cast<CImage8*>(image)) : kNotImplemented;
}

const CImageBase::PictureMessages kMessages = {"Image8 load size failed.", "Image8 failed to load from resources."};

}  // namespace

zResult CImage8::GetFromRes(uint32_t id, zCStream* stream, zCResourceDirectory* directory) {
    return LoadFromRes(id, stream, directory, Decode, kMessages);
}

zResult CImage8::GetFromRes(const zCString& name, zCStream* stream, zCResourceDirectory* directory) {
    return LoadFromRes(name, stream, directory, Decode, kMessages);
}

CImage8* CImage8::CreateFromRes(uint32_t id, zCStream* stream, zCResourceDirectory* directory) {
    return CreateLoadedResource<CImage8>(id, stream, directory);
}

CImage8* CImage8::CreateFromResByName(const zCString& name, zCStream* stream, zCResourceDirectory* directory) {
    return CreateLoadedResource<CImage8>(name, stream, directory);
}

CImage8* CImage8::FindOrCreateFromRes(uint32_t id, zCStream* stream, zCResourceDirectory* directory) {
    return FindOrCreatePooledResource<CImage8>(kImagePoolKind, id, stream, directory);
}

CImage8* CImage8::FindOrCreateFromResByName(const zCString& name, zCStream* stream, zCResourceDirectory* directory) {
    return FindOrCreatePooledResource<CImage8>(kImagePoolKind, name, stream, directory);
}
