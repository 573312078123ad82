#pragma once
#include "framework/host/codecs.h"

namespace host {

// PNG. Writes 8-bit RGB (an opaque picture), RGBA or grey (PngWrite.h); reads every PNG colour type and depth, interlaced or not, without gamma
// correction (the stored values are the pixels).
class PngCodec final : public ImageCodec {
public:
    const char* Name() const override { return "PNG"; }
    uint32_t Subtype() const override { return 0x504E4766; }  // 'PNGf' 
    size_t SignatureSize() const override { return 8; }
    bool Sniff(const uint8_t* head) const override;
    CodecStatus EncodeArgb(const uint32_t* pixels, int32_t width, int32_t height,
                           ptrdiff_t rowWords, int32_t quality, ByteSink& sink) const override;
    CodecStatus EncodeGrey(const uint8_t* pixels, int32_t width, int32_t height,
                           ptrdiff_t rowBytes, int32_t quality, ByteSink& sink) const override;
    CodecStatus DecodeArgb(const uint8_t* head, ByteSource& rest,
                           PixelTarget& target) const override;
    CodecStatus DecodeGrey(const uint8_t* head, ByteSource& rest,
                           PixelTarget& target) const override;
    int64_t MostPixels(const uint8_t* head, size_t size, int64_t bytes) const override;
};

}  // namespace host
