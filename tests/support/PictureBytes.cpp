#include "tests/support/PictureBytes.h"

#include "framework/host/codecs.h"
#include "tests/support/CodecBuffers.h"

std::vector<uint8_t> SolidPicture(const char* typeName, uint32_t colour, int32_t width, int32_t height) {
    const host::ImageCodec* codec = host::FindEncoder(typeName);
    if (!codec || width < 1 || height < 1) return {};
    const std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), colour);
    VectorSink sink;
    if (codec->EncodeArgb(pixels.data(), width, height, width, host::kDefaultQuality, sink) != host::CodecStatus::kOk)
        return {};
    return sink.bytes;
}
