#pragma once
// A PNG file whose header declares another size than its data holds, or whose data is
// damaged behind a valid header: for readers that must weigh a picture's size from its
// header before they decode it, and tell a picture they could not decode.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pngheader {

// By a table of the bytes' remainders: the tests' own code is not optimised, and some
// sum a picture's whole data.
inline uint32_t Crc32(const uint8_t* data, size_t n) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t b = 0; b < 256; ++b) {
            uint32_t crc = b;
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
            t[b] = crc;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) crc = (crc >> 8) ^ table[(crc ^ data[i]) & 0xFFu];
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

// How a PNG is damaged behind its valid header: bytes of its compressed data changed,
// its compressed data's check sum wrong, or its data cut so that rows are missing. Each
// PNG chunk's own check sum is made right again, so only the picture's data is wrong.
enum class Damage { kDataChanged, kChecksumWrong, kRowsMissing };

// The PNG (of one data chunk) damaged so; unchanged when it holds no data chunk.
inline std::vector<uint8_t> Damaged(std::vector<uint8_t> png, Damage damage) {
    const auto get = [&](size_t at) {
        return uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
    };
    const auto put = [&](size_t at, uint32_t v) {
        png[at] = uint8_t(v >> 24);
        png[at + 1] = uint8_t(v >> 16);
        png[at + 2] = uint8_t(v >> 8);
        png[at + 3] = uint8_t(v);
    };
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = get(at);
        if (at + 12 + length > png.size()) break;
        if (std::memcmp(png.data() + at + 4, "IDAT", 4) != 0) {
            at += 12 + length;
            continue;
        }
        const size_t data = at + 8;
        uint32_t kept = length;
        switch (damage) {
            case Damage::kDataChanged:
                for (size_t i = length / 2; i < length / 2 + 8 && i + 4 < length; ++i) png[data + i] ^= 0x5A;
                break;
            case Damage::kChecksumWrong:
                if (length >= 4) png[data + length - 1] ^= 0xFF;
                break;
            case Damage::kRowsMissing:
                kept = length / 2;
                png.erase(png.begin() + static_cast<std::ptrdiff_t>(data + kept),
                          png.begin() + static_cast<std::ptrdiff_t>(data + length));
                put(at, kept);
                break;
        }
        put(data + kept, Crc32(png.data() + at + 4, kept + 4));
        return png;
    }
    return png;
}

}  // namespace pngheader
