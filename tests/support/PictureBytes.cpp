#include "tests/support/PictureBytes.h"

#include <initializer_list>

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

namespace {

void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutBe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> TiffStrip(uint32_t width, uint32_t height, uint16_t bits, uint16_t compression,
                               const std::vector<uint8_t>& strip) {
    std::vector<uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0};
    constexpr uint16_t kShort = 3;
    constexpr uint16_t kLong = 4;
    const struct {
        uint16_t tag, type;
        uint32_t value;
    } entries[] = {
        {256, kLong, width}, {257, kLong, height}, {258, kShort, bits}, {259, kShort, compression},
        {262, kShort, bits == 1 ? 0u : 1u}, {273, kLong, 0}, {277, kShort, 1}, {278, kLong, height},
        {279, kLong, static_cast<uint32_t>(strip.size())},
    };
    const uint32_t count = sizeof entries / sizeof entries[0];
    const uint32_t stripAt = 8 + 2 + count * 12 + 4;
    PutLe(tiff, count, 2);
    for (const auto& e : entries) {
        PutLe(tiff, e.tag, 2);
        PutLe(tiff, e.type, 2);
        PutLe(tiff, 1, 4);
        PutLe(tiff, e.tag == 273 ? stripAt : e.value, 4);
    }
    PutLe(tiff, 0, 4);  // no next directory
    tiff.insert(tiff.end(), strip.begin(), strip.end());
    return tiff;
}

std::vector<uint8_t> WhiteFaxTiff(uint32_t width, uint32_t height) {
    // Vertical mode 0 is the code 1: the row's one change lies where its reference's does.
    return TiffStrip(width, height, 1, 4, std::vector<uint8_t>((height + 7) / 8, 0xFF));
}

std::vector<uint8_t> WithJpegFrameSize(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height) {
    // The frame header's height and width follow its marker, length and precision.
    for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xC0 && jpeg[i + 1] <= 0xC2) {
            jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<uint8_t>(height);
            jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<uint8_t>(width);
            break;
        }
    }
    return jpeg;
}

std::vector<uint8_t> JpegDeclaring(uint16_t width, uint16_t height) {
    const std::vector<uint8_t> grey(64, 0x80);
    VectorSink sink;
    if (host::EncodeGrey("JPEG", grey.data(), 8, 8, 8, sink) != host::CodecStatus::kOk) return {};
    return WithJpegFrameSize(sink.bytes, width, height);
}

std::vector<uint8_t> BlankJ2k(uint32_t width, uint32_t height) {
    std::vector<uint8_t> j2k = {0xFF, 0x4F, 0xFF, 0x51, 0x00, 0x29, 0x00, 0x00};  // SOC, SIZ of one component
    for (uint32_t v : {width, height, 0u, 0u, width, height, 0u, 0u}) PutBe(j2k, v, 4);  // one tile
    const uint8_t rest[] = {
        0x00, 0x01, 0x07, 0x01, 0x01,  // one component: 8 bits unsigned, not subsampled
        // COD: layer-resolution order, one layer, no transform levels, 64 x 64 code
        // blocks, the reversible wavelet.
        0xFF, 0x52, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x04, 0x04, 0x00, 0x01,
        // QCD: no quantisation, two guard bits, the one band's exponent 8.
        0xFF, 0x5C, 0x00, 0x04, 0x40, 0x40,
        // SOT: tile 0, 15 bytes with SOD and its one packet, part 0 of 1.
        0xFF, 0x90, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x01,
        0xFF, 0x93, 0x00,  // SOD, an empty packet
        0xFF, 0xD9,        // EOC
    };
    j2k.insert(j2k.end(), rest, rest + sizeof rest);
    return j2k;
}

std::vector<uint8_t> WebpHeaderOnly(uint32_t width, uint32_t height, bool lossless) {
    std::vector<uint8_t> chunk;
    if (lossless) {
        // Signature, then 14-bit width - 1 and height - 1, no alpha, version 0.
        chunk.push_back(0x2F);
        PutLe(chunk, (width - 1) | (height - 1) << 14, 4);
    } else {
        // A shown key frame whose first partition takes 8 bytes, the start code, the sides.
        PutLe(chunk, 1u << 4 | 8u << 5, 3);
        chunk.insert(chunk.end(), {0x9D, 0x01, 0x2A});
        PutLe(chunk, width, 2);
        PutLe(chunk, height, 2);
    }
    chunk.resize((chunk.size() + 11) / 2 * 2, 0);  // some bytes behind, to an even length
    std::vector<uint8_t> webp = {'R', 'I', 'F', 'F'};
    PutLe(webp, static_cast<uint32_t>(4 + 8 + chunk.size()), 4);
    webp.insert(webp.end(), {'W', 'E', 'B', 'P'});
    webp.insert(webp.end(), lossless ? std::initializer_list<uint8_t>{'V', 'P', '8', 'L'}
                                     : std::initializer_list<uint8_t>{'V', 'P', '8', ' '});
    PutLe(webp, static_cast<uint32_t>(chunk.size()), 4);
    webp.insert(webp.end(), chunk.begin(), chunk.end());
    return webp;
}
