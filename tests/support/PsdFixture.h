#pragma once
// Photoshop file bytes for tests: a big-endian byte builder, whole files from their
// sections, and reading and writing through memory streams.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/base/zCValueRestore.h"
#include "framework/core/base/zResult.h"
#include "framework/imagefiles/psd/zCPsdIO.h"

class CImageBase;

class BigEndian {
public:
    BigEndian& U8(uint32_t v) { bytes.push_back(uint8_t(v)); return *this; }
    BigEndian& U16(uint32_t v) { return U8(v >> 8).U8(v); }
    BigEndian& U32(uint32_t v) { return U16(v >> 16).U16(v); }
    // Four characters, first character first.
    BigEndian& Tag(const char* code) { return U8(code[0]).U8(code[1]).U8(code[2]).U8(code[3]); }
    BigEndian& Bytes(const std::vector<uint8_t>& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    BigEndian& Text(const std::string& text) { return Bytes({text.begin(), text.end()}); }
    BigEndian& Append(const BigEndian& other) { return Bytes(other.bytes); }
    // A 32-bit length, then the section.
    BigEndian& Section(const BigEndian& other) { return U32(uint32_t(other.bytes.size())).Append(other); }
    uint32_t size() const { return uint32_t(bytes.size()); }

    std::vector<uint8_t> bytes;
};

struct PsdHeader {
    uint32_t channels = 3;
    int32_t height = 1;
    int32_t width = 1;
    uint32_t depth = 8;
    uint32_t colourMode = 3;
};

// The 26 header bytes.
BigEndian HeaderBytes(const PsdHeader& header);

// A whole file: header, empty colour mode data and resources, the layer section (with its
// length) and the image data (compression word included).
std::vector<uint8_t> PsdFile(const PsdHeader& header, const BigEndian& layers, const BigEndian& imageData);

// Raw image data: compression 0 and the channels' bytes as given.
BigEndian RawData(const std::vector<uint8_t>& samples);

// Reads the file from a memory stream into the image.
zResult ReadPsd(const std::vector<uint8_t>& file, CImageBase* image);
// Writes the image into a memory stream; the bytes written go to out.
zResult WritePsd(CImageBase* image, std::vector<uint8_t>* out);

// The thumbnail encoder tests install: writes the bytes "JPG" and the thumbnail's size,
// so that a file's bytes can be stated exactly.
class FakeThumbnails {
public:
    FakeThumbnails();

private:
    zCValueRestore<PsdThumbnailEncoder> encoder_;
};
