#pragma once
#include "framework/host/codecs.h"

namespace host {

// Windows bitmaps, our own. Writes 32-bit pixels with bit fields for each channel of
// the 0xAARRGGBB word, or 8-bit grey; reads the usual depths, palettes and run-length
// codings.
class BmpCodec final : public ImageCodec {
public:
    const char* Name() const override { return "BMP"; }
    uint32_t Subtype() const override { return 0x424D5066; }  // 'BMPf'
    size_t SignatureSize() const override { return 2; }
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
