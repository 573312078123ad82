#pragma once
// Feeds fuzz input to one picture codec's decoders, into 32-bit and 8-bit pixels. The
// signature bytes are handed over whatever they hold, so the decoder meets files that
// only start like its type.

#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/host/codecs.h"

namespace fuzz {

class Source final : public host::ByteSource {
public:
    Source(const uint8_t* data, size_t size) : data_(data), left_(size) {}
    size_t Read(void* buffer, size_t count) override {
        size_t n = count < left_ ? count : left_;
        if (n) std::memcpy(buffer, data_, n);
        data_ += n;
        left_ -= n;
        return n;
    }
    int64_t Left() const override { return static_cast<int64_t>(left_); }

private:
    const uint8_t* data_;
    size_t left_;
};

// Refuses pictures over a few million pixels, as an image's SetSize would refuse
// what memory cannot hold.
class Target final : public host::PixelTarget {
public:
    explicit Target(size_t pixelBytes) : pixelBytes_(pixelBytes) {}
    bool Weigh(int32_t width, int32_t height, int64_t workBytes) override {
        return width > 0 && height > 0 && int64_t{width} * height <= kMostPixels && workBytes <= kMostWorkBytes;
    }
    void* Prepare(int32_t width, int32_t height, ptrdiff_t* rowBytes) override {
        if (width <= 0 || height <= 0 || int64_t{width} * height > kMostPixels) return nullptr;
        buffer_.assign(size_t(width) * size_t(height) * pixelBytes_, 0);
        *rowBytes = ptrdiff_t(width) * ptrdiff_t(pixelBytes_);
        return buffer_.data();
    }

private:
    static constexpr int64_t kMostPixels = int64_t{1} << 22;
    // A decoder's own buffers beside the pixels, at most what a picture of that many
    // pixels needs in the costliest coding.
    static constexpr int64_t kMostWorkBytes = kMostPixels * 16;
    size_t pixelBytes_;
    std::vector<uint8_t> buffer_;
};

inline void DecodeWith(uint32_t subtype, const uint8_t* data, size_t size) {
    const host::ImageCodec* codec = host::FindCodec(subtype);
    if (!codec || size < codec->SignatureSize()) return;
    const size_t head = codec->SignatureSize();
    {
        Source rest(data + head, size - head);
        Target target(4);
        codec->DecodeArgb(data, rest, target);
    }
    {
        Source rest(data + head, size - head);
        Target target(1);
        codec->DecodeGrey(data, rest, target);
    }
}

}  // namespace fuzz
