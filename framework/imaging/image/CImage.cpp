#include "framework/imaging/image/CImage.h"

#include "framework/core/resource/zResourceFile.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/rle/CRLE.h"
#include "framework/imaging/image/ImageCoding.h"
#include "framework/imaging/image/zCImageDecoder.h"
#include "framework/imaging/pixel/PixelHelpers.h"

CImage::CImage(bool aligned) : CImageBase(false) {
    bitsPerPixel = 32;
    alignedRows = aligned;
}

CImage::CImage(int32_t w, int32_t h, bool aligned) : CImage(aligned) {
    if (aligned) {
        CreateAligned(w, h);
    } else {
        Create(w, h);
    }
}

void CImage::SampleBilinear(CPixel& out, const CImNav* nav, int32_t x, int32_t y) {
    const int32_t ix = x >> 16;
    const int32_t iy = y >> 16;
    const uint32_t fx = static_cast<uint32_t>(x >> 8) & 255;
    const uint32_t fy = static_cast<uint32_t>(y >> 8) & 255;
    if (ix < -1 || iy < -1 || ix >= nav->width || iy >= nav->height) {
        out = 0;
        return;
    }
    auto at = [nav](int32_t c, int32_t r) -> CPixel {
        if (c < 0 || r < 0 || c >= nav->width || r >= nav->height) return 0;
        return nav->At(c, r);
    };
    out = BilinearBlendPixelsAlpha(at(ix, iy), at(ix + 1, iy), at(ix, iy + 1), at(ix + 1, iy + 1), fx, fy);
}

CImage::~CImage() { delete block; }

void CImage::FreeBits() {
    delete block;
    block = nullptr;
    CImageBase::FreeBits();
}

zResult CImage::Compress() { return CompressImage(*this, block); }

int32_t CImage::IsCompressed() { return ImageIsCoded(block); }

zResult CImage::Decompress() { return DecompressImage(*this, block); }
namespace {

zResult Decode(zCStream* picture, CImageBase* image) {
    return gImageDecoder ? gImageDecoder->DecodeImage(picture, static_cast<CImage*>(image)) : kNotImplemented;
}

const CImageBase::PictureMessages kMessages = {"Image load size failed.", "Image failed to load from resources."};

}  // namespace

zResult CImage::GetFromRes(uint32_t id, zCStream* stream, zCResourceDirectory* directory) {
    return LoadFromRes(id, stream, directory, Decode, kMessages);
}

zResult CImage::GetFromRes(const zCString& name, zCStream* stream, zCResourceDirectory* directory) {
    return LoadFromRes(name, stream, directory, Decode, kMessages);
}

CImage* CImage::CreateFromRes(uint32_t id, zCStream* stream, zCResourceDirectory* directory) {
    return CreateLoadedResource<CImage>(id, stream, directory);
}

CImage* CImage::CreateFromResByName(const zCString& name, zCStream* stream, zCResourceDirectory* directory) {
    return CreateLoadedResource<CImage>(name, stream, directory);
}

CImage* CImage::FindOrCreateFromRes(uint32_t id, zCStream* stream, zCResourceDirectory* directory) {
    return FindOrCreatePooledResource<CImage>(kImagePoolKind, id, stream, directory);
}

CImage* CImage::FindOrCreateFromResByName(const zCString& name, zCStream* stream, zCResourceDirectory* directory) {
    return FindOrCreatePooledResource<CImage>(kImagePoolKind, name, stream, directory);
}
