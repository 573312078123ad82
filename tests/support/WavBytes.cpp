/*
 * Writes the fields out in file order, the body before the RIFF header, because the size in that
 * header counts the body's bytes.
 */
#include "tests/support/WavBytes.h"

namespace {

void Put(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    // Lowest byte first: 22050 (0x5622) in 4 bytes gives 22 56 00 00.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutTag(std::vector<uint8_t>& out, const std::string& tag) { out.insert(out.end(), tag.begin(), tag.end()); }

}  // namespace

std::vector<uint8_t> WavBytes::Build() const {
    // Whole bytes only: 2 channels of 16 bits give 4, and 1 channel of 4 bits gives 0. The byte
    // rate below uses this value, so a block align set by the test changes it too.
    const uint32_t align = blockAlign >= 0 ? static_cast<uint32_t>(blockAlign) : channels * bits / 8u;
    std::vector<uint8_t> body;
    PutTag(body, waveTag);
    PutTag(body, fmtTag);
    Put(body, fmtSize >= 0 ? uint64_t(fmtSize) : 16u + fmtExtra.size(), 4);
    Put(body, format, 2);
    Put(body, channels, 2);
    Put(body, rate, 4);
    Put(body, byteRate >= 0 ? uint64_t(byteRate) : uint64_t(rate) * align, 4);
    Put(body, align, 2);
    Put(body, bits, 2);
    body.insert(body.end(), fmtExtra.begin(), fmtExtra.end());
    for (const Chunk& chunk : chunks) {
        PutTag(body, chunk.tag);
        Put(body, chunk.size >= 0 ? uint64_t(chunk.size) : chunk.payload.size(), 4);
        body.insert(body.end(), chunk.payload.begin(), chunk.payload.end());
    }
    PutTag(body, dataTag);
    Put(body, dataSize >= 0 ? uint64_t(dataSize) : samples.size(), 4);
    body.insert(body.end(), samples.begin(), samples.end());
    std::vector<uint8_t> out;
    PutTag(out, riffTag);
    // With the default fields and no samples the body has 36 bytes.
    Put(out, riffSize >= 0 ? uint64_t(riffSize) : body.size(), 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<uint8_t> Samples16(const std::vector<int16_t>& values) {
    std::vector<uint8_t> out;
    // The sample -2 becomes FE FF.
    for (int16_t v : values) Put(out, static_cast<uint16_t>(v), 2);
    return out;
}
