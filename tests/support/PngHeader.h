#pragma once
// A PNG file whose header declares another size than its data holds: for readers that
// must weigh a picture's size from its header before they decode it.

#include <cstdint>
#include <vector>

namespace pngheader {

inline uint32_t Crc32(const uint8_t* data, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The PNG bytes with the header's width and height replaced (and its check sum made
// right again), so that a decoder meets the declared size first.
inline std::vector<uint8_t> WithDeclaredSize(std::vector<uint8_t> png, uint32_t width, uint32_t height) {
    if (png.size() < 33) return png;
    const auto put = [&](size_t at, uint32_t v) {
        png[at] = uint8_t(v >> 24);
        png[at + 1] = uint8_t(v >> 16);
        png[at + 2] = uint8_t(v >> 8);
        png[at + 3] = uint8_t(v);
    };
    // IHDR: length at 8, type at 12, width at 16, height at 20, check sum at 29.
    put(16, width);
    put(20, height);
    put(29, Crc32(png.data() + 12, 17));
    return png;
}

}  // namespace pngheader
