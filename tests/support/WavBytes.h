#pragma once
// Builds the bytes of a WAV file field by field, so that a test can damage any one
// field and leave the rest right:
//   WavBytes w; w.channels = 2; w.bits = 16; w.samples = {...}; w.Build()
// Sizes, byte rate and block align follow from the other fields unless set.

#include <cstdint>
#include <string>
#include <vector>

struct WavBytes {
    std::string riffTag = "RIFF";
    int64_t riffSize = -1;  // -1: the bytes after this field
    std::string waveTag = "WAVE";
    std::string fmtTag = "fmt ";
    int64_t fmtSize = -1;  // -1: 16 + fmtExtra
    uint16_t format = 1;
    uint16_t channels = 1;
    uint32_t rate = 22050;
    int64_t byteRate = -1;    // -1: rate x block align
    int32_t blockAlign = -1;  // -1: channels x bits / 8
    uint16_t bits = 8;
    std::vector<uint8_t> fmtExtra;
    // Chunks between "fmt " and "data".
    struct Chunk {
        std::string tag;
        std::vector<uint8_t> payload;
        int64_t size = -1;  // -1: the payload's size
    };
    std::vector<Chunk> chunks;
    std::string dataTag = "data";
    int64_t dataSize = -1;  // -1: the samples' size
    std::vector<uint8_t> samples;

    std::vector<uint8_t> Build() const;
};

// Little-endian 16-bit samples as bytes.
std::vector<uint8_t> Samples16(const std::vector<int16_t>& values);
