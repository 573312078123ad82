#pragma once
// Byte sinks and sources over vectors, for tests of the picture codecs.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/host/codecs.h"

// Keeps every byte written; refuses a write that would pass failAfter bytes (-1: never).
class VectorSink final : public host::ByteSink {
public:
    bool Write(const void* data, size_t count) override {
        if (failAfter >= 0 && bytes.size() + count > static_cast<size_t>(failAfter)) return false;
        auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + count);
        return true;
    }
    std::vector<uint8_t> bytes;
    long failAfter = -1;
};

// Hands out the vector's bytes, or only the first `end` of them (a truncated file).
class VectorSource final : public host::ByteSource {
public:
    explicit VectorSource(const std::vector<uint8_t>& b, size_t end = SIZE_MAX)
        : bytes(b), end_(end < b.size() ? end : b.size()) {}
    size_t Read(void* buffer, size_t count) override {
        size_t n = count < end_ - pos ? count : end_ - pos;
        if (n) std::memcpy(buffer, bytes.data() + pos, n);
        pos += n;
        return n;
    }
    const std::vector<uint8_t>& bytes;
    size_t pos = 0;

private:
    size_t end_;
};
