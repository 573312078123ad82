#pragma once
// Builds tagged-chunk bytes in memory (u32 tag, i64 size, payload; little-endian), so
// that a test states a stored group in a few lines:
//   ChunkBytes().Chunk("nois", ChunkBytes().Chunk("type", ChunkBytes().I32(12)))
// and loads it into a memory stream positioned at its start.

#include <cstddef>
#include <cstdint>
#include <vector>

class zCMemFile;

class ChunkBytes {
public:
    ChunkBytes& U32(uint32_t value);
    ChunkBytes& I32(int32_t value) { return U32(static_cast<uint32_t>(value)); }
    ChunkBytes& I64(int64_t value);
    ChunkBytes& F32(float value);
    // A four-character code, first character most significant.
    ChunkBytes& Tag(const char* code);
    ChunkBytes& Append(const ChunkBytes& other);
    // A chunk whose size is the payload's.
    ChunkBytes& Chunk(const char* tag, const ChunkBytes& payload);
    // A chunk with a size of the caller's choosing, followed by the payload.
    ChunkBytes& ChunkWithSize(const char* tag, int64_t size, const ChunkBytes& payload = ChunkBytes());
    // The same with a numeric tag.
    ChunkBytes& Chunk(uint32_t tag, const ChunkBytes& payload);
    ChunkBytes& ChunkWithSize(uint32_t tag, int64_t size, const ChunkBytes& payload = ChunkBytes());
    // UTF-16 little-endian units of the text.
    ChunkBytes& Units(const char16_t* text);
    // count bytes of the value.
    ChunkBytes& Fill(uint8_t value, size_t count);

    // Writes the bytes into the stream and rewinds it.
    void LoadInto(zCMemFile& stream) const;

    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// The bytes a memory stream holds.
std::vector<uint8_t> StreamContent(zCMemFile& stream);
