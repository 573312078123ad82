#pragma once
// Helpers for stream tests: bytes as a vector, and a path object over plain text.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/stream/zCBasePath.h"
#include "framework/core/text/zCString.h"

using ByteVector = std::vector<uint8_t>;

// The whole content of a file on disk (empty when it cannot be read).
ByteVector ReadWholeFile(const std::string& path);
// Replaces a file's content.
void WriteWholeFile(const std::string& path, const ByteVector& bytes);
// Fills an empty memory stream with the bytes and rewinds it.
class zCMemFile;
void LoadMemoryStream(zCMemFile& stream, const ByteVector& bytes);
// UTF-16 units as little-endian bytes.
ByteVector LittleEndianUnits(const std::u16string& units);

// A path naming a file by its UTF-8 text.
class TextPath : public zCBasePath {
public:
    explicit TextPath(const std::string& utf8, int32_t reference = 0)
        : utf8_(utf8), reference_(reference) {}
    int32_t IsValid() const override { return !utf8_.empty(); }
    zCString GetPathString() const override;
    int32_t IsFileReference() const override { return reference_; }

private:
    std::string utf8_;
    int32_t reference_;
};
