#pragma once
#include "framework/host/codecs.h"

namespace host {

// TIFF through libtiff. Writes 8-bit RGBA with straight alpha, or 8-bit grey, LZW
// compressed; reads the first picture of any file libtiff can turn into RGBA.
class TiffCodec final : public ImageCodec {
public:
    const char* Name() const override { return "TIFF"; }
    uint32_t Subtype() const override { return 0x54494646; }  // 'TIFF'
    size_t SignatureSize() const override { return 4; }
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
