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

std::vector<uint8_t> BmpDeclaring(int32_t width, int32_t height) {
    std::vector<uint8_t> bmp = SolidPicture("BMP", 0xFF336699u);
    const auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bmp[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    // The info header's width and height follow the 14-byte file header and its size.
    if (bmp.size() >= 26) {
        put32(18, static_cast<uint32_t>(width));
        put32(22, static_cast<uint32_t>(height));
    }
    return bmp;
}

std::vector<uint8_t> TiffDeclaring(uint32_t width, uint32_t height) {
    std::vector<uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) tiff.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    constexpr uint16_t kShort = 3;
    constexpr uint16_t kLong = 4;
    const struct {
        uint16_t tag, type;
        uint32_t value;
    } entries[] = {
        {256, kLong, width}, {257, kLong, height}, {258, kShort, 8}, {259, kShort, 1},
        {262, kShort, 1}, {273, kLong, 0}, {277, kShort, 1}, {278, kLong, height},
        {279, kLong, width * height},
    };
    const uint32_t count = sizeof entries / sizeof entries[0];
    const uint32_t pixelsAt = 8 + 2 + count * 12 + 4;
    put(count, 2);
    for (const auto& e : entries) {
        put(e.tag, 2);
        put(e.type, 2);
        put(1, 4);
        put(e.tag == 273 ? pixelsAt : e.value, 4);
    }
    put(0, 4);  // no next directory
    tiff.insert(tiff.end(), 16, 0x80);
    return tiff;
}
