#pragma once
#include "framework/host/codecs.h"

namespace host {

// JPEG through libjpeg-turbo, streamed through the source and sink. Writes baseline
// YCbCr from the colour of each word (alpha dropped) or grey; reads grey, YCbCr, RGB and
// CMYK files, baseline or progressive, into opaque pixels.
class JpegCodec final : public ImageCodec {
public:
    const char* Name() const override { return "JPEG"; }
    uint32_t Subtype() const override { return 0x4A504547; }  // 'JPEG'
    size_t SignatureSize() const override { return 3; }
    bool Sniff(const uint8_t* head) const override;
    CodecStatus EncodeArgb(const uint32_t* pixels, int32_t width, int32_t height,
                           ptrdiff_t rowWords, int32_t quality, ByteSink& sink) const override;
    CodecStatus EncodeGrey(const uint8_t* pixels, int32_t width, int32_t height,
                           ptrdiff_t rowBytes, int32_t quality, ByteSink& sink) const override;
    CodecStatus DecodeArgb(const uint8_t* head, ByteSource& rest,
                           PixelTarget& target) const override;
    CodecStatus DecodeGrey(const uint8_t* head, ByteSource& rest,
                           PixelTarget& target) const override;
};

}  // namespace host
