#pragma once
#include "framework/host/codecs.h"

namespace host {

// JPEG 2000 through OpenJPEG. Writes JP2 files (lossless at the best quality or with
// no quality given); reads JP2 files and codestreams of one to four components.
class Jp2Codec final : public ImageCodec {
public:
    const char* Name() const override { return "JPEG 2000"; }
    uint32_t Subtype() const override { return 0x6A703220; }  // 'jp2 '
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
