#pragma once
// What the picture codecs share: whole-file reading for libraries that need random
// access, a seekable memory file for encoders that go back to patch lengths, and the
// grey level of a colour.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "framework/host/codecs.h"

namespace host {

// The most encoded bytes a decoder reads into memory.
constexpr size_t kMaxEncodedBytes = size_t{1} << 30;

// Puts the size head bytes and everything left in rest into out. kTooLarge past
// kMaxEncodedBytes, kOutOfMemory when the buffer cannot grow.
CodecStatus ReadWhole(const uint8_t* head, size_t size, ByteSource& rest,
                      std::vector<uint8_t>& out);

// A growable, seekable memory file that an encoder writes into before the bytes go to
// the sink. Writes never throw: a failed growth is remembered and refuses later writes.
class MemoryFile {
public:
    MemoryFile() = default;
    // A file holding those bytes, positioned at 0.
    explicit MemoryFile(std::vector<uint8_t>&& bytes) : bytes_(std::move(bytes)) {}
    // Writes count bytes at the position, lengthening the file as needed.
    bool Write(const void* data, size_t count);
    // Copies up to count bytes from the position and returns how many.
    size_t Read(void* buffer, size_t count);
    // Moves the position; false for a negative or absurd position.
    bool Seek(int64_t position);
    int64_t Position() const { return static_cast<int64_t>(position_); }
    size_t Size() const { return bytes_.size(); }
    const uint8_t* Data() const { return bytes_.data(); }
    bool Failed() const { return failed_; }
    // Sends every byte to the sink: kOk, kWriteFailed, or kOutOfMemory when a write failed.
    CodecStatus CopyTo(ByteSink& sink) const;

private:
    std::vector<uint8_t> bytes_;
    size_t position_ = 0;
    bool failed_ = false;
};

// The grey level of a colour, with the luminance weights of the PNG reader
// (0.2126, 0.7152, 0.0722 in 1/32768 steps), rounded.
inline uint8_t GreyLevel(uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<uint8_t>((6968 * r + 23434 * g + 2366 * b + 16384) >> 15);
}
inline uint8_t GreyOfArgb(uint32_t argb) {
    return GreyLevel((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

}  // namespace host
