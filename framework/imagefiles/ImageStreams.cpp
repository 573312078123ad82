#include "framework/imagefiles/ImageStreams.h"

#include <string>

#include "framework/core/text/zCString.h"
#include "framework/imagefiles/StreamCodecIO.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"

namespace {

// Sizes the image to the picture and hands its pixels to the decoder.
class ImageTarget final : public host::PixelTarget {
public:
    explicit ImageTarget(CImageBase* image) : image_(image) {}
    ~ImageTarget() override {
        if (locked_) image_->UnlockPixels();
    }

    void* Prepare(int32_t width, int32_t height, ptrdiff_t* rowBytes) override {
        failure_ = image_->SetSize(width, height);
        if (failure_ != kSuccess) return nullptr;
        void* pixels = nullptr;
        if (image_->LockPixels(&pixels) != kSuccess || !pixels) {
            failure_ = kStreamError;
            return nullptr;
        }
        locked_ = true;
        *rowBytes = image_->rowBytes;
        return pixels;
    }
    // What stopped Prepare, or 0.
    zResult Failure() const { return failure_; }

private:
    CImageBase* image_;
    bool locked_ = false;
    zResult failure_ = kSuccess;
};

using Decoder = host::CodecStatus (*)(host::ByteSource&, host::PixelTarget&);

zResult Load(zCStream* stream, CImageBase* image, Decoder decode) {
    if (!image) return kBadParameter;
    if (!stream) return kStreamError;
    StreamByteSource source(stream);
    ImageTarget target(image);
    host::CodecStatus status = decode(source, target);
    if (status == host::CodecStatus::kTooLarge && target.Failure() != kSuccess) {
        return target.Failure();
    }
    return CodecResult(status);
}

// Encodes the image's locked pixels with encode(pixels, rowBytes, sink).
template <class Encode>
zResult Save(zCStream* stream, CImageBase& image, const zCString& typeName, Encode encode) {
    if (!stream) return kBadParameter;
    const std::string type = typeName.ToUTF8();
    if (!host::FindEncoder(type.c_str())) return kBadParameter;
    const bool wasCompressed = image.IsCompressed() != 0;
    if (wasCompressed) {
        zResult result = image.Decompress();
        if (result) return result;
    }
    void* pixels = nullptr;
    host::CodecStatus status = host::CodecStatus::kBadData;
    StreamByteSink sink(stream);
    if (image.LockPixels(&pixels) == kSuccess && pixels) {
        status = encode(type.c_str(), pixels, image.rowBytes, sink);
        image.UnlockPixels();
    }
    if (wasCompressed) image.Compress();
    if (sink.Failure() != kSuccess) return sink.Failure();
    return CodecResult(status);
}

}  // namespace

zResult SaveImage(zCStream* stream, CImage& image, const zCString& typeName) {
    return Save(stream, image, typeName,
                [&image](const char* type, void* pixels, int32_t rowBytes, host::ByteSink& sink) {
                    return host::EncodeArgb(type, static_cast<const uint32_t*>(pixels), image.width,
                                            image.height, rowBytes / 4, sink);
                });
}

zResult SaveImage(zCStream* stream, CImage8& image, const zCString& typeName) {
    return Save(stream, image, typeName,
                [&image](const char* type, void* pixels, int32_t rowBytes, host::ByteSink& sink) {
                    return host::EncodeGrey(type, static_cast<const uint8_t*>(pixels), image.width,
                                            image.height, rowBytes, sink);
                });
}

zResult LoadImageFromStream(zCStream* stream, CImage* image) {
    return Load(stream, image, host::DecodeArgb);
}

zResult LoadImage8FromStream(zCStream* stream, CImage8* image) {
    return Load(stream, image, host::DecodeGrey);
}
