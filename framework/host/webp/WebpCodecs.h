#pragma once
#include "framework/host/codecs.h"

namespace host {

// WebP through libwebp. Writes lossless files that keep every pixel exactly; reads
// still pictures, lossy or lossless, with or without alpha.
class WebpCodec final : public ImageCodec {
public:
    const char* Name() const override { return "WebP"; }
    uint32_t Subtype() const override { return 0x57454250; }  // 'WEBP'
    size_t SignatureSize() const override { return 12; }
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
