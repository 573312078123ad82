#pragma once
// Big-endian values over a zCStream, and the bounds every read of the file keeps to.

#include <algorithm>
#include <cstdint>

#include "framework/core/base/zResult.h"
#include "framework/core/stream/zCStream.h"

namespace psd {

constexpr uint32_t Code(const char (&text)[5]) {
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
           uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3]));
}

// The bytes between the position and the end of the data; 0 when either is unknown.
inline int64_t Remaining(zCStream* stream) {
    const int64_t length = stream->GetLength64();
    const int64_t at = stream->Tell();
    if (length < 0 || at < 0 || at >= length) return 0;
    return length - at;
}

// The fewest bytes a packed row of n bytes takes: a run of up to 128 bytes in two.
constexpr int64_t SmallestPackedRow(int64_t n) { return 2 * ((n + 127) / 128); }

// The fewest bytes a row of n bytes takes in the image data: raw, or packed with its
// two-byte count.
constexpr int64_t SmallestRow(int64_t n) { return std::min(n, 2 + SmallestPackedRow(n)); }

// Exactly count bytes, or 16 without reading when fewer remain.
inline zResult ReadExact(zCStream* stream, void* buffer, int64_t count) {
    if (count == 0) return kSuccess;
    if (count < 0 || count > INT32_MAX || Remaining(stream) < count) return kStreamError;
    return stream->ReadBytes(buffer, int32_t(count));
}

inline zResult ReadBE32(zCStream* stream, uint32_t* value) {
    uint8_t b[4];
    zResult result = ReadExact(stream, b, 4);
    if (result) return result;
    *value = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    return kSuccess;
}

inline zResult ReadBE16(zCStream* stream, uint16_t* value) {
    uint8_t b[2];
    zResult result = ReadExact(stream, b, 2);
    if (result) return result;
    *value = uint16_t(b[0] << 8 | b[1]);
    return kSuccess;
}

inline zResult ReadU8(zCStream* stream, uint8_t* value) { return ReadExact(stream, value, 1); }

// Moves to an absolute position inside the data; 17 for one beyond its end, which a
// memory stream would otherwise grow to.
inline zResult SeekWithin(zCStream* stream, int64_t position) {
    const int64_t length = stream->GetLength64();
    if (position < 0 || length < 0 || position > length) return kInvalidFile;
    return stream->Seek(position);
}

inline zResult Position(zCStream* stream, int64_t* at) { return stream->GetPosition64(at); }

inline zResult WriteBE32(zCStream* stream, uint32_t value) {
    const uint8_t b[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8),
                          uint8_t(value)};
    return stream->WriteBytes(b, 4);
}

inline zResult WriteBE16(zCStream* stream, uint16_t value) {
    const uint8_t b[2] = {uint8_t(value >> 8), uint8_t(value)};
    return stream->WriteBytes(b, 2);
}

inline zResult WriteU8(zCStream* stream, uint8_t value) { return stream->WriteBytes(&value, 1); }

}  // namespace psd
